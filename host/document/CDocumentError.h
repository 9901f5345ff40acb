// The failure of reading or saving a bilingual document: which file, where
// in it (line and column, both from 1; 0 when the failure has no place, such
// as a file that cannot be opened) and what was wrong.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace host {

class CDocumentError : public std::runtime_error {
 public:
  /// what() is "FILE:LINE:COLUMN: PROBLEM", or "FILE: PROBLEM" without a place.
  CDocumentError(std::string file, std::uint64_t line, std::uint64_t column, std::string problem);

  /// For a failed file operation: "FILE: cannot ACTION: SYSTEM MESSAGE",
  /// with the message of the calling thread's last error.
  static CDocumentError ForLastError(std::string file, const std::string& action);

  const std::string& File() const { return file_; }
  std::uint64_t Line() const { return line_; }
  std::uint64_t Column() const { return column_; }
  /// The problem alone, without the place.
  const std::string& Problem() const { return problem_; }

 private:
  std::string file_;
  std::uint64_t line_;
  std::uint64_t column_;
  std::string problem_;
};

}  // namespace host
