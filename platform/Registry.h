// A file-backed stand-in for the Windows registry: the component
// registration writes its class entries here, and the preview writer keeps
// its per-user record here. Each hive is one text file in a folder that all
// processes of the user share; see RegistryHive.h for the stored form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryHive.h"

namespace platform {

/// Keys and values of the three hives, read from and written to the hive
/// files on every call. Key paths are backslash-separated and, like value
/// names, compared without regard to (ASCII) case; names keep the case they
/// were created with. Every write holds an exclusive lock on the folder's
/// lock file across reload, change and atomic save, so concurrent writers
/// from any number of processes or threads never lose each other's changes.
class Registry {
 public:
  /// A Windows error code, as the registry functions return them: 0 on
  /// success, 2 for a missing key or value, 5 when the folder may not be
  /// written, 1009 when a hive file is corrupt (it is then never rewritten).
  using Status = std::int32_t;

  /// The hive files live in `folder`, created on the first write.
  explicit Registry(std::string folder);
  /// The registry at DefaultFolder().
  Registry();
  ~Registry();

  /// $QUORVANE_REGISTRY when set, else the "registry" folder in the
  /// per-user data folder (see DataFolder).
  static std::string DefaultFolder();

  const std::string& Folder() const { return folder_; }
  /// The file that stores `hive`, e.g. <folder>/HKEY_CLASSES_ROOT.reg.
  std::string HiveFile(Hive hive) const;

  /// Creates the key and its missing parents; an existing key is success.
  Status CreateKey(Hive hive, std::string_view key);
  /// Sets the last error: 0 when found, 2 when missing, 1009 when corrupt.
  bool KeyExists(Hive hive, std::string_view key) const;
  /// Deletes the key with all its subkeys and values; the hive itself
  /// cannot be deleted (5).
  Status DeleteKey(Hive hive, std::string_view key);

  /// Sets a REG_SZ value ("" names the default value), creating the key.
  Status SetString(Hive hive, std::string_view key, std::string_view name, std::string_view value);
  /// Sets a REG_DWORD value, creating the key.
  Status SetDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t value);

  /// The value's text; nothing (with the last error set) when the key or
  /// value is missing (2), the value is a dword (1804) or the hive corrupt.
  std::optional<std::string> QueryString(Hive hive, std::string_view key, std::string_view name) const;
  /// The value's number; nothing as for QueryString (1804 for a text).
  std::optional<std::uint32_t> QueryDword(Hive hive, std::string_view key, std::string_view name) const;
  Status DeleteValue(Hive hive, std::string_view key, std::string_view name);

  /// Names of the direct subkeys, in case-insensitive order; empty with
  /// the last error set when the key is missing or the hive corrupt.
  std::vector<std::string> SubKeys(Hive hive, std::string_view key) const;
  /// Names of the key's values, in case-insensitive order ("" first when
  /// the default value is set); empty with the last error set on failure.
  std::vector<std::string> ValueNames(Hive hive, std::string_view key) const;

  /// The whole hive (empty when it was never written); nothing with the
  /// last error set when its file cannot be read.
  std::optional<RegistrySnapshot> Snapshot(Hive hive) const;

  /// A change of the hive in memory; a status other than 0 discards it.
  using Change = std::function<Status(RegistryHive&)>;
  /// Runs `change` on the hive under the folder's exclusive lock and saves
  /// the result: a read-modify-write that no other writer can split. The
  /// change must not call this registry (the lock is not re-entrant).
  Status Update(Hive hive, const Change& change) { return Modify(hive, change); }

 private:
  using Reader = std::function<Status(const RegistryHive&)>;
  using KeyNames = std::function<void(const RegistryHive::Key&, std::vector<std::string>&)>;

  Status SetValue(Hive hive, std::string_view key, std::string_view name, RegistryValue data);
  template <typename T>
  std::optional<T> QueryValue(Hive hive, std::string_view key, std::string_view name) const;

  /// The names `list` takes from `key`: its subkeys or its values.
  std::vector<std::string> NamesUnder(Hive hive, std::string_view key, const KeyNames& list) const;
  /// Lock, reload, change, save when the text changed, unlock.
  Status Modify(Hive hive, const Change& change);
  /// Shared lock, load, read. Sets the last error to the result.
  Status Read(Hive hive, const Reader& reader) const;
  /// The hive as stored; an absent file is an empty hive.
  Status Load(Hive hive, std::optional<RegistryHive>& hiveOut) const;
  /// The hive file's bytes; none when it was never written.
  Status ReadHiveFile(Hive hive, std::optional<std::vector<std::uint8_t>>& bytesOut) const;
  /// The hive stored in `bytes`; kErrorBadDatabase for a damaged one.
  static Status ParseHive(Hive hive, const std::vector<std::uint8_t>& bytes, std::optional<RegistryHive>& hiveOut);

  std::string folder_;
};

}  // namespace platform
