// The registry stand-in's operations on the hive files (see the header).
#include "platform/Registry.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/DataFolder.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace platform {
namespace {

constexpr const char* kFolderVariable = "QUORVANE_REGISTRY";
constexpr const char* kRegistryFolder = "registry";
constexpr const char* kLockFile = ".lock";
constexpr const char* kHiveExtension = ".reg";

Registry::Status Done(DWORD code) {
  SetLastError(code);
  return static_cast<Registry::Status>(code);
}

constexpr Registry::Status Code(DWORD code) {
  return static_cast<Registry::Status>(code);
}

// The value's data as T; the status says why there is none.
template <typename T>
Registry::Status Extract(const RegistryValue* value, std::optional<T>& out) {
  if (value == nullptr) {
    return Code(kErrorFileNotFound);
  }
  const auto* data = std::get_if<T>(value);
  if (data == nullptr) {
    return Code(kErrorInvalidDataType);
  }
  out = *data;
  return Code(kErrorSuccess);
}

}  // namespace

Registry::Registry(std::string folder) : folder_(std::move(folder)) {}

Registry::Registry() : Registry(DefaultFolder()) {}

Registry::~Registry() = default;

std::string Registry::DefaultFolder() {
  if (auto folder = DataFolder::FromEnvironment(kFolderVariable)) {
    return std::move(*folder);
  }
  return JoinPath(DataFolder::Path(), kRegistryFolder);
}

std::string Registry::HiveFile(Hive hive) const {
  return JoinPath(folder_, std::string(HiveName(hive)) + kHiveExtension);
}

Registry::Status Registry::ReadHiveFile(Hive hive, std::optional<std::vector<std::uint8_t>>& bytesOut) const {
  const std::string file = HiveFile(hive);
  bytesOut.reset();
  // Hive files are only ever replaced, never removed, so one that is
  // missing now was never written. Any other failure to look is the read's
  // to report.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return Done(kErrorSuccess);
  bytesOut = ReadWholeFile(file);
  if (!bytesOut) return static_cast<Status>(GetLastError());
  return Done(kErrorSuccess);
}

Registry::Status Registry::ParseHive(Hive hive, const std::vector<std::uint8_t>& bytes,
                                     std::optional<RegistryHive>& hiveOut) {
  try {
    hiveOut.emplace(
        RegistryHive::Parse(hive, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  } catch (const RegistryHive::FormatError&) {
    // Refusing the whole hive is what keeps a damaged file from being
    // overwritten with the part of it that happened to parse.
    hiveOut.reset();
    return Done(kErrorBadDatabase);
  }
  return Done(kErrorSuccess);
}

Registry::Status Registry::Load(Hive hive, std::optional<RegistryHive>& hiveOut) const {
  std::optional<std::vector<std::uint8_t>> bytes;
  if (const Status status = ReadHiveFile(hive, bytes); status != kErrorSuccess) return status;
  if (!bytes) {
    hiveOut.emplace(hive);
    return Done(kErrorSuccess);
  }
  return ParseHive(hive, *bytes, hiveOut);
}

Registry::Status Registry::Modify(Hive hive, const Change& change) {
  if (!CreateFolders(folder_)) {
    return static_cast<Status>(GetLastError());
  }
  const auto lock = FileLock::Acquire(JoinPath(folder_, kLockFile), FileLock::Mode::Exclusive);
  if (!lock) {
    return static_cast<Status>(GetLastError());
  }
  std::optional<RegistryHive> loaded;
  if (const Status status = Load(hive, loaded); status != kErrorSuccess) {
    return status;
  }
  const std::string before = loaded->Serialize();
  if (const Status status = change(*loaded); status != kErrorSuccess) {
    return Done(static_cast<DWORD>(status));
  }
  const std::string after = loaded->Serialize();
  if (after != before && !WriteFileAtomically(HiveFile(hive), std::vector<std::uint8_t>(after.begin(), after.end()))) {
    return static_cast<Status>(GetLastError());
  }
  return Done(kErrorSuccess);
}

Registry::Status Registry::Read(Hive hive, const Reader& reader) const {
  struct stat st {};
  if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // Nothing was ever written: every hive is empty, and reading must not
    // create the folder.
    const RegistryHive empty(hive);
    return Done(static_cast<DWORD>(reader(empty)));
  }
  // Saves replace the file by rename, so a reader without the lock (a
  // folder it may not write) still sees one whole version.
  const auto lock = FileLock::Acquire(JoinPath(folder_, kLockFile), FileLock::Mode::Shared);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (const Status status = ReadHiveFile(hive, bytes); status != kErrorSuccess) return status;
  if (!bytes) {
    const RegistryHive empty(hive);
    return Done(static_cast<DWORD>(reader(empty)));
  }
  std::optional<RegistryHive> parsed;
  if (const Status status = ParseHive(hive, *bytes, parsed); status != kErrorSuccess) return status;
  return Done(static_cast<DWORD>(reader(*parsed)));
}

Registry::Status Registry::CreateKey(Hive hive, std::string_view key) {
  std::vector<std::string> names;
  if (const DWORD code = RegistryHive::SplitPath(key, names); code != kErrorSuccess) {
    return Done(code);
  }
  return Modify(hive, [&](RegistryHive& h) {
    h.Create(names);
    return Code(kErrorSuccess);
  });
}

bool Registry::KeyExists(Hive hive, std::string_view key) const {
  std::vector<std::string> names;
  if (const DWORD code = RegistryHive::SplitPath(key, names); code != kErrorSuccess) {
    Done(code);
    return false;
  }
  return Read(hive, [&](const RegistryHive& h) {
           return Code(h.Find(names) != nullptr ? kErrorSuccess : kErrorFileNotFound);
         }) == kErrorSuccess;
}

Registry::Status Registry::DeleteKey(Hive hive, std::string_view key) {
  std::vector<std::string> names;
  if (const DWORD code = RegistryHive::SplitPath(key, names); code != kErrorSuccess) {
    return Done(code);
  }
  if (names.empty()) {
    return Done(kErrorAccessDenied);
  }
  return Modify(hive, [&](RegistryHive& h) { return Code(h.Remove(names) ? kErrorSuccess : kErrorFileNotFound); });
}

Registry::Status Registry::SetString(Hive hive, std::string_view key, std::string_view name, std::string_view value) {
  return SetValue(hive, key, name, std::string(value));
}

Registry::Status Registry::SetDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t value) {
  return SetValue(hive, key, name, value);
}

Registry::Status Registry::SetValue(Hive hive, std::string_view key, std::string_view name, RegistryValue data) {
  std::vector<std::string> names;
  if (const DWORD code = RegistryHive::SplitPath(key, names); code != kErrorSuccess) {
    return Done(code);
  }
  return Modify(hive, [&](RegistryHive& h) {
    auto& values = h.Create(names).values;
    auto [it, inserted] = values.try_emplace(RegistryHive::Fold(name));
    // A value keeps the case of the name it was created with.
    if (inserted) {
      it->second.name = std::string(name);
    }
    it->second.data = data;
    return Code(kErrorSuccess);
  });
}

template <typename T>
std::optional<T> Registry::QueryValue(Hive hive, std::string_view key, std::string_view name) const {
  std::vector<std::string> names;
  std::optional<T> result;
  if (const DWORD code = RegistryHive::SplitPath(key, names); code != kErrorSuccess) {
    Done(code);
    return result;
  }
  Read(hive, [&](const RegistryHive& h) {
    const RegistryValue* data = nullptr;
    if (const RegistryHive::Key* k = h.Find(names)) {
      if (const auto found = k->values.find(RegistryHive::Fold(name)); found != k->values.end()) {
        data = &found->second.data;
      }
    }
    return Extract(data, result);
  });
  return result;
}

std::optional<std::string> Registry::QueryString(Hive hive, std::string_view key, std::string_view name) const {
  return QueryValue<std::string>(hive, key, name);
}

std::optional<std::uint32_t> Registry::QueryDword(Hive hive, std::string_view key, std::string_view name) const {
  return QueryValue<std::uint32_t>(hive, key, name);
}

Registry::Status Registry::DeleteValue(Hive hive, std::string_view key, std::string_view name) {
  std::vector<std::string> names;
  if (const DWORD code = RegistryHive::SplitPath(key, names); code != kErrorSuccess) {
    return Done(code);
  }
  return Modify(hive, [&](RegistryHive& h) {
    auto* k = h.Find(names);
    return Code(k != nullptr && k->values.erase(RegistryHive::Fold(name)) == 1 ? kErrorSuccess : kErrorFileNotFound);
  });
}

std::vector<std::string> Registry::NamesUnder(Hive hive, std::string_view key, const KeyNames& list) const {
  std::vector<std::string> names;
  std::vector<std::string> result;
  if (const DWORD code = RegistryHive::SplitPath(key, names); code != kErrorSuccess) {
    Done(code);
    return result;
  }
  Read(hive, [&](const RegistryHive& h) {
    const auto* k = h.Find(names);
    if (k == nullptr) {
      return Code(kErrorFileNotFound);
    }
    list(*k, result);
    return Code(kErrorSuccess);
  });
  return result;
}

std::vector<std::string> Registry::SubKeys(Hive hive, std::string_view key) const {
  return NamesUnder(hive, key, [](const RegistryHive::Key& k, std::vector<std::string>& out) {
    for (const auto& [folded, child] : k.subKeys) out.push_back(child->name);
  });
}

std::vector<std::string> Registry::ValueNames(Hive hive, std::string_view key) const {
  return NamesUnder(hive, key, [](const RegistryHive::Key& k, std::vector<std::string>& out) {
    for (const auto& [folded, value] : k.values) out.push_back(value.name);
  });
}

std::optional<RegistrySnapshot> Registry::Snapshot(Hive hive) const {
  std::optional<RegistrySnapshot> result;
  Read(hive, [&](const RegistryHive& h) {
    result = h.Snapshot();
    return Code(kErrorSuccess);
  });
  return result;
}

}  // namespace platform
