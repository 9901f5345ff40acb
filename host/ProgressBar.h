// A one-line progress bar on standard error, drawn only when standard error
// is a terminal, so that scripts and logs see nothing of it.
#pragma once

#include <cstdio>
#include <string>

namespace host {

class ProgressBar {
 public:
  /// `label` is shown before the bar (usually the file name).
  ProgressBar(std::string label, std::FILE* stream = stderr);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(int percent);
  /// Clears the line; called by the destructor too.
  void Finish();
  bool Enabled() const { return enabled_; }

 private:
  std::string label_;
  std::FILE* stream_;
  bool enabled_;
  bool drawn_ = false;
  int shown_ = -1;
};

}  // namespace host
