/*
 * Redraws one terminal line in place, and only when the percentage changes. A null stream or one
 * that is no terminal disables drawing.
 */
#include "host/ProgressBar.h"

#include <unistd.h>

#include <algorithm>

namespace host {

namespace {
constexpr int kBarWidth = 30;
}

ProgressBar::ProgressBar(std::string label, std::FILE* stream)
    : label_(std::move(label)), stream_(stream), enabled_(stream && isatty(fileno(stream))) {}

ProgressBar::~ProgressBar() {
  Finish();
}

void ProgressBar::Update(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (!enabled_ || percent == shown_) return;
  shown_ = percent;
  // Rounds down: 50 gives 15 marks, 99 gives 29, so the bar is full only at 100.
  const int filled = percent * kBarWidth / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  std::fprintf(stream_, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
  std::fflush(stream_);
  drawn_ = true;
}

void ProgressBar::Finish() {
  if (!drawn_) return;
  // Returns to the line's start and erases to its end.
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  drawn_ = false;
}

}  // namespace host
