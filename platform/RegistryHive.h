// One hive of the registry stand-in held in memory: its tree of keys and
// values, and the text file form it is stored in.
//
// Stored form (UTF-8 text, one hive per file, in the style of .reg files):
//
//   ; comment lines and blank lines are ignored
//   [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]   one section per key
//   @="module path"                                   the default value
//   "ThreadingModel"="Apartment"                      a text value (REG_SZ)
//   "Count"=dword:0000002a                            a 32-bit value (REG_DWORD)
//
// Inside quotes, \\ \" \n \r \t and \xHH stand for a backslash, a quote, the
// three control characters and any other byte; bytes that are not UTF-8 are
// written as \xHH, so every value survives exactly and the file stays UTF-8.
// Every key has a section, parents before children, keys and values in
// case-insensitive order, so one hive always gives the same text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/LastError.h"

namespace platform {

/// The root keys the stand-in keeps.
enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

/// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
const char* HiveName(Hive hive);

/// A value's data: REG_SZ text or a REG_DWORD.
using RegistryValue = std::variant<std::string, std::uint32_t>;

/// A whole hive as plain data, to compare before and after: each key's path
/// (as created, "" for the hive itself) with its values by name.
using RegistrySnapshot = std::map<std::string, std::map<std::string, RegistryValue>>;

/// The keys and values of one hive.
class RegistryHive {
 public:
  /// A stored hive that cannot be read; says on which line and why.
  class FormatError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  struct Value {
    std::string name;  // as first set
    RegistryValue data;
  };

  struct Key {
    std::string name;                                     // as created
    std::map<std::string, Value> values;                  // by folded name
    std::map<std::string, std::unique_ptr<Key>> subKeys;  // by folded name
  };

  explicit RegistryHive(Hive hive);

  /// Splits a backslash-separated key path into its names ("" is the hive
  /// itself). Returns kErrorBadPathname for an empty name (a leading,
  /// doubled or trailing backslash) and kErrorInvalidParameter for a name
  /// with a control character, which the stored form cannot hold.
  static DWORD SplitPath(std::string_view path, std::vector<std::string>& names);

  /// The key-name folding used for every comparison (ASCII letters only).
  static std::string Fold(std::string_view name);

  /// Reads the stored form; throws FormatError naming the line.
  static RegistryHive Parse(Hive hive, std::string_view text);
  /// The stored form.
  std::string Serialize() const;

  /// The key at `names`, or null.
  const Key* Find(const std::vector<std::string>& names) const;
  Key* Find(const std::vector<std::string>& names);

  /// The key at `names`, created with its missing parents.
  Key& Create(const std::vector<std::string>& names);

  /// Removes the key at `names` (not the hive itself) with its subtree;
  /// false when there is no such key.
  bool Remove(const std::vector<std::string>& names);

  RegistrySnapshot Snapshot() const;

 private:
  Hive hive_;
  Key root_;
};

}  // namespace platform
