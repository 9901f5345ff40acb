// The scanner's temporary copy of the file under test: the file's name with
// its last four characters replaced by "_Sniffer.exe", in a private folder
// made for this copy alone under the system's folder for temporary files.
// Nothing is written beside the scanned file, so a file in a read-only
// folder can be scanned and an interrupted scan leaves nothing there. The
// copy and its folder are removed when the object goes.
#pragma once

#include <optional>
#include <string>

namespace scanner {

class CSnifferCopy {
 public:
  /// Copies `source` (a narrow path) into a new private folder.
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
  CSnifferCopy(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}
  std::string folder_;
  std::string path_;
};

}  // namespace scanner
