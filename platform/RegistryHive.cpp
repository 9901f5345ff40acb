// Parsing and writing of the stored hive form (layout in the header).
#include "platform/RegistryHive.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace platform {
namespace {

constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kMaxDwordDigits = 8;
// The bounds of a stored hive, those of the registry it stands in for: a
// file past them is damaged or hostile (a key thousands of levels deep
// would also exhaust the stack of the recursive walks and of the tree's
// destruction) and is refused whole.
constexpr std::size_t kMaxDepth = 512;
constexpr std::size_t kMaxKeyNameBytes = 255;
constexpr std::size_t kMaxValueNameBytes = 16383;
constexpr std::size_t kMaxValueBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxHiveBytes = std::size_t{64} << 20;

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
  throw RegistryHive::FormatError("line " + std::to_string(line) + ": " + what);
}

// Length of the well-formed UTF-8 sequence at `s[i]` (no overlongs, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high) {
    return 0;
  }
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
      return 0;
    }
  }
  return length;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (const std::size_t n = Utf8SequenceLength(text, i); n != 0) {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F || c >= 0x80) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at line[pos] == '"'; leaves pos after the
// closing quote. The text is a view into the line when it holds no escape,
// else into `scratch`, which then holds it decoded.
std::string_view ReadQuoted(std::string_view line, std::size_t& pos, std::size_t lineNo, std::string& scratch) {
  const std::size_t start = ++pos;
  const auto plainEnd = [&](std::size_t from) {
    while (from < line.size() && line[from] != '"' && line[from] != '\\') ++from;
    return from;
  };
  pos = plainEnd(pos);
  if (pos < line.size() && line[pos] == '"') {
    ++pos;
    return line.substr(start, pos - 1 - start);
  }
  scratch.assign(line.substr(start, pos - start));
  while (pos < line.size() && line[pos] != '"') {
    if (line[pos] != '\\') {
      const std::size_t end = plainEnd(pos);
      scratch.append(line.substr(pos, end - pos));
      pos = end;
      continue;
    }
    if (++pos >= line.size()) {
      break;
    }
    switch (line[pos]) {
      case '\\': scratch += '\\'; break;
      case '"': scratch += '"'; break;
      case 'n': scratch += '\n'; break;
      case 'r': scratch += '\r'; break;
      case 't': scratch += '\t'; break;
      case 'x': {
        const int high = pos + 1 < line.size() ? HexDigit(line[pos + 1]) : -1;
        const int low = pos + 2 < line.size() ? HexDigit(line[pos + 2]) : -1;
        if (high < 0 || low < 0) {
          Fail(lineNo, "\\x needs two hexadecimal digits at column " + std::to_string(pos));
        }
        scratch += static_cast<char>(high * 16 + low);
        pos += 2;
        break;
      }
      default: Fail(lineNo, std::string("unknown escape \\") + line[pos] + " at column " + std::to_string(pos));
    }
    ++pos;
  }
  if (pos >= line.size()) {
    Fail(lineNo, "text without a closing quote");
  }
  ++pos;
  return scratch;
}

std::uint32_t ReadDword(std::string_view digits, std::size_t lineNo) {
  if (digits.empty() || digits.size() > kMaxDwordDigits) {
    Fail(lineNo, "dword needs 1 to 8 hexadecimal digits");
  }
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) {
      Fail(lineNo, "dword needs 1 to 8 hexadecimal digits");
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

bool SameFolded(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  return s;
}

void SerializeKey(const RegistryHive::Key& key, const std::string& path, bool isRoot, std::string& out) {
  if (!isRoot || !key.values.empty()) {
    out += '[';
    out += path;
    out += "]\n";
    // The default value folds to "" and so comes first, as editors show it.
    for (const auto& [folded, value] : key.values) {
      if (value.name.empty()) {
        out += '@';
      } else {
        AppendQuoted(out, value.name);
      }
      out += '=';
      if (const auto* text = std::get_if<std::string>(&value.data)) {
        AppendQuoted(out, *text);
      } else {
        char dword[16];
        std::snprintf(dword, sizeof dword, "%08x", std::get<std::uint32_t>(value.data));
        out += kDwordPrefix;
        out += dword;
      }
      out += '\n';
    }
    out += '\n';
  }
  for (const auto& [folded, child] : key.subKeys) {
    SerializeKey(*child, path + '\\' + child->name, false, out);
  }
}

void SnapshotKey(const RegistryHive::Key& key, const std::string& path, bool isRoot, RegistrySnapshot& out) {
  if (!isRoot || !key.values.empty()) {
    auto& values = out[path];
    for (const auto& [folded, value] : key.values) {
      values[value.name] = value.data;
    }
  }
  for (const auto& [folded, child] : key.subKeys) {
    SnapshotKey(*child, isRoot ? child->name : path + '\\' + child->name, false, out);
  }
}

}  // namespace

const char* HiveName(Hive hive) {
  switch (hive) {
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  return "HKEY_UNKNOWN";
}

RegistryHive::RegistryHive(Hive hive) : hive_(hive) {
  root_.name = HiveName(hive);
}

std::string RegistryHive::Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return folded;
}

DWORD RegistryHive::SplitPath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  if (path.empty()) {
    return kErrorSuccess;
  }
  // The names are judged in order, an empty one first.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name.empty()) {
      return kErrorBadPathname;
    }
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      return kErrorInvalidParameter;
    }
    names.emplace_back(name);
    if (end == path.size()) {
      return kErrorSuccess;
    }
    start = end + 1;
  }
}

const RegistryHive::Key* RegistryHive::Find(const std::vector<std::string>& names) const {
  const Key* key = &root_;
  for (const auto& name : names) {
    const auto it = key->subKeys.find(Fold(name));
    if (it == key->subKeys.end()) {
      return nullptr;
    }
    key = it->second.get();
  }
  return key;
}

RegistryHive::Key* RegistryHive::Find(const std::vector<std::string>& names) {
  return const_cast<Key*>(std::as_const(*this).Find(names));
}

RegistryHive::Key& RegistryHive::Create(const std::vector<std::string>& names) {
  Key* key = &root_;
  for (const auto& name : names) {
    auto& slot = key->subKeys[Fold(name)];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = name;
    }
    key = slot.get();
  }
  return *key;
}

bool RegistryHive::Remove(const std::vector<std::string>& names) {
  if (names.empty()) {
    return false;
  }
  Key* parent = Find(std::vector<std::string>(names.begin(), names.end() - 1));
  return parent != nullptr && parent->subKeys.erase(Fold(names.back())) == 1;
}

RegistrySnapshot RegistryHive::Snapshot() const {
  RegistrySnapshot snapshot;
  SnapshotKey(root_, "", true, snapshot);
  return snapshot;
}

std::string RegistryHive::Serialize() const {
  std::string out = "; Quorvane registry hive ";
  out += HiveName(hive_);
  out += "\n\n";
  SerializeKey(root_, HiveName(hive_), true, out);
  return out;
}

RegistryHive RegistryHive::Parse(Hive hive, std::string_view text) {
  RegistryHive result(hive);
  const std::string hiveFolded = Fold(HiveName(hive));
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    text.remove_prefix(kUtf8Bom.size());
  }
  if (text.size() > kMaxHiveBytes) {
    Fail(0, "the file is larger than " + std::to_string(kMaxHiveBytes >> 20) + " MiB");
  }
  Key* current = nullptr;
  std::vector<std::string> names;
  std::string nameScratch;
  std::string dataScratch;
  std::size_t lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const std::size_t newline = std::min(text.find('\n'), text.size());
    const std::string_view line = TrimLeft(TrimRight(text.substr(0, newline)));
    text.remove_prefix(std::min(newline + 1, text.size()));
    if (line.empty() || line.front() == ';') {
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') {
        Fail(lineNo, "key section without a closing bracket");
      }
      const std::string_view path = line.substr(1, line.size() - 2);
      const std::string_view hivePart = path.substr(0, path.find('\\'));
      if (!SameFolded(hivePart, hiveFolded)) {
        Fail(lineNo, "key outside " + std::string(HiveName(hive)));
      }
      const std::string_view rest = hivePart.size() < path.size() ? path.substr(hivePart.size() + 1) : "";
      if (hivePart.size() < path.size() && rest.empty()) {
        Fail(lineNo, "empty key name");
      }
      // Bounded before the names are split, so that the work stays linear.
      if (!rest.empty() && static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\\')) >= kMaxDepth) {
        Fail(lineNo, "a key nested deeper than " + std::to_string(kMaxDepth) + " levels");
      }
      if (SplitPath(rest, names) != kErrorSuccess) {
        Fail(lineNo, "invalid key path");
      }
      for (const std::string& name : names) {
        if (name.size() > kMaxKeyNameBytes) {
          Fail(lineNo, "a key name longer than " + std::to_string(kMaxKeyNameBytes) + " bytes");
        }
      }
      current = &result.Create(names);
      continue;
    }
    if (current == nullptr) {
      Fail(lineNo, "value outside any key");
    }
    std::size_t pos = 0;
    std::string_view name;
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      name = ReadQuoted(line, pos, lineNo, nameScratch);
    } else {
      Fail(lineNo, "neither a key section nor a value");
    }
    if (name.size() > kMaxValueNameBytes) {
      Fail(lineNo, "a value name longer than " + std::to_string(kMaxValueNameBytes) + " bytes");
    }
    if (pos >= line.size() || line[pos] != '=') {
      Fail(lineNo, "value name without '='");
    }
    ++pos;
    RegistryValue data;
    if (pos < line.size() && line[pos] == '"') {
      data = std::string(ReadQuoted(line, pos, lineNo, dataScratch));
      if (std::get<std::string>(data).size() > kMaxValueBytes) {
        Fail(lineNo, "a value longer than " + std::to_string(kMaxValueBytes) + " bytes");
      }
      if (pos != line.size()) {
        Fail(lineNo, "text after the value");
      }
    } else if (line.substr(pos, kDwordPrefix.size()) == kDwordPrefix) {
      data = ReadDword(line.substr(pos + kDwordPrefix.size()), lineNo);
    } else {
      Fail(lineNo, "value of a type other than text or dword");
    }
    // A name given twice keeps its last value, as a .reg import would.
    current->values[Fold(name)] = Value{std::string(name), std::move(data)};
  }
  return result;
}

}  // namespace platform
