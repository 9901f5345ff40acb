// The state of the backward conversion that runs in this process: the
// conversion message list (errors, alerts and warnings found on the way) and
// the conversion mode (write or preview). Only one conversion runs at a time.
#pragma once

#include <string>
#include <vector>

namespace model {

enum class ConversionMode { Preview = 0, Write = 1 };

class CConversionState {
 public:
  static CConversionState& Instance();

  /// Starts a conversion: an empty message list and `mode`.
  void Start(ConversionMode mode);
  ConversionMode Mode() const { return mode_; }
  bool IsWriteMode() const { return mode_ == ConversionMode::Write; }

  void AddMessage(std::u16string message) { messages_.push_back(std::move(message)); }
  /// Narrow messages are converted with the thread's ANSI code page.
  void AddMessage(const std::string& message);
  const std::vector<std::u16string>& Messages() const { return messages_; }

 private:
  CConversionState() = default;
  ConversionMode mode_ = ConversionMode::Write;
  std::vector<std::u16string> messages_;
};

/// Appended to the text of every failure.
inline constexpr const char* kVerificationHint =
    "\nPlease run the tag verification plug-in for more detailed information.";

}  // namespace model
