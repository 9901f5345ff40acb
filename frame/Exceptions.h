// The exception classes that carry failures inside the components. Every
// framework operation catches them and turns them into error information.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace frame {

/// A platform failure (image, files, resources), with the class and the
/// operation in which it happened when known.
class Win32FilterException : public std::exception {
 public:
  explicit Win32FilterException(std::string message, std::optional<std::string> className = std::nullopt,
                                std::optional<std::string> operationName = std::nullopt)
      : message_(std::move(message)), className_(std::move(className)), operationName_(std::move(operationName)) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  const std::optional<std::string>& ClassName() const noexcept { return className_; }
  const std::optional<std::string>& OperationName() const noexcept { return operationName_; }

 private:
  std::string message_;
  std::optional<std::string> className_;
  std::optional<std::string> operationName_;
};

/// A file that cannot be found or written.
class IOException : public Win32FilterException {
 public:
  using Win32FilterException::Win32FilterException;
};

/// Translated markup that fails a check.
class CVerificationException : public Win32FilterException {
 public:
  using Win32FilterException::Win32FilterException;
};

/// Resource data or markup that cannot be read.
class CParserException : public std::exception {
 public:
  explicit CParserException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

/// The message every reader of a damaged resource or document reports.
inline constexpr const char* kCorruptedDocumentMessage =
    "The selected document appears to be corrupted or in an invalid/unsupported format.\n"
    "Please verify and try again.";

}  // namespace frame
