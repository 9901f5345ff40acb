// The scanner's temporary copy of the file under test: the file with its
// last four characters replaced by "_Sniffer.exe", in the file's own folder.
// The copy is the scanner's alone: it is created exclusively, and when the
// name is taken (another scan of the same file, or a file of the user's) the
// next free name "_Sniffer.1.exe", "_Sniffer.2.exe"... is used. It is removed
// when the object goes.
#pragma once

#include <optional>
#include <string>

namespace scanner {

class CSnifferCopy {
 public:
  /// Names tried after the plain one before giving up.
  static constexpr int kMaxNumberedNames = 100;

  /// Copies `source` (a narrow path) to a free temporary name beside it.
  /// Nothing when no copy could be made; `failure` then holds the system's
  /// message (the thread's last error is set as well).
  static std::optional<CSnifferCopy> Create(const std::string& source, std::string* failure);

  /// The plain name of the copy of `source`, and the numbered one (0 is the
  /// plain name).
  static std::string NameFor(const std::string& source, int number);

  CSnifferCopy(CSnifferCopy&& other) noexcept;
  CSnifferCopy& operator=(CSnifferCopy&& other) noexcept;
  CSnifferCopy(const CSnifferCopy&) = delete;
  CSnifferCopy& operator=(const CSnifferCopy&) = delete;
  ~CSnifferCopy();

  const std::string& Path() const { return path_; }

  /// Removes the copy now (making it writable first); the destructor then
  /// does nothing.
  void Remove();

 private:
  explicit CSnifferCopy(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace scanner
