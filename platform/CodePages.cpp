// Code-page conversion for the platform stand-ins. UTF-8 and UTF-16 are
// converted here by hand so that their error handling is exactly ours; the
// legacy code pages go through iconv, with one descriptor per code page and
// direction cached per thread (a descriptor carries state and must not be
// shared), and CP 720, which iconv lacks, through its table.

#include "platform/CodePages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/LastError.h"

namespace platform {
namespace {

constexpr char16_t kReplacementChar = u'\uFFFD';
// The default character of every code page we convert (Windows uses '?'
// for all of them when no default is passed).
constexpr char kDefaultChar = '?';

enum class Family {
  Utf8,
  Utf16Le,
  Utf16Be,
  Cp720,
  Iconv,
  // Windows ANSI code pages: their undefined bytes 0x80-0x9F map to the C1
  // controls U+0080-U+009F and back, which iconv does not do.
  IconvWindowsAnsi,
};

struct CodePageDef {
  std::uint32_t codePage;
  Family family;
  const char* iconvName;
};

constexpr CodePageDef kCodePages[] = {
    {437, Family::Iconv, "CP437"},
    {720, Family::Cp720, nullptr},
    {737, Family::Iconv, "CP737"},
    {775, Family::Iconv, "CP775"},
    {850, Family::Iconv, "CP850"},
    {852, Family::Iconv, "CP852"},
    {855, Family::Iconv, "CP855"},
    {857, Family::Iconv, "CP857"},
    {858, Family::Iconv, "CP858"},
    {862, Family::Iconv, "CP862"},
    {866, Family::Iconv, "CP866"},
    {869, Family::Iconv, "CP869"},
    {874, Family::IconvWindowsAnsi, "CP874"},
    {932, Family::Iconv, "CP932"},
    {936, Family::Iconv, "CP936"},
    {949, Family::Iconv, "CP949"},
    {950, Family::Iconv, "CP950"},
    {1200, Family::Utf16Le, nullptr},
    {1201, Family::Utf16Be, nullptr},
    {1250, Family::IconvWindowsAnsi, "CP1250"},
    {1251, Family::IconvWindowsAnsi, "CP1251"},
    {1252, Family::IconvWindowsAnsi, "CP1252"},
    {1253, Family::IconvWindowsAnsi, "CP1253"},
    {1254, Family::IconvWindowsAnsi, "CP1254"},
    {1255, Family::IconvWindowsAnsi, "CP1255"},
    {1256, Family::IconvWindowsAnsi, "CP1256"},
    {1257, Family::IconvWindowsAnsi, "CP1257"},
    {1258, Family::IconvWindowsAnsi, "CP1258"},
    {10000, Family::Iconv, "MACINTOSH"},
    {20127, Family::Iconv, "US-ASCII"},
    {20866, Family::Iconv, "KOI8-R"},
    {21866, Family::Iconv, "KOI8-U"},
    {28591, Family::Iconv, "ISO-8859-1"},
    {28592, Family::Iconv, "ISO-8859-2"},
    {28593, Family::Iconv, "ISO-8859-3"},
    {28594, Family::Iconv, "ISO-8859-4"},
    {28595, Family::Iconv, "ISO-8859-5"},
    {28596, Family::Iconv, "ISO-8859-6"},
    {28597, Family::Iconv, "ISO-8859-7"},
    {28598, Family::Iconv, "ISO-8859-8"},
    {28599, Family::Iconv, "ISO-8859-9"},
    {28603, Family::Iconv, "ISO-8859-13"},
    {28605, Family::Iconv, "ISO-8859-15"},
    {51932, Family::Iconv, "EUC-JP"},
    {51949, Family::Iconv, "EUC-KR"},
    {54936, Family::Iconv, "GB18030"},
    {65001, Family::Utf8, nullptr},
};

// CP 720 (Arabic, DOS), bytes 0x80-0xFF; the lower half is ASCII. The bytes
// without a character of their own map to the C1 control of the same value,
// as the system's table does.
constexpr std::array<char16_t, 128> kCp720High = {
    0x0080, 0x0081, 0x00E9, 0x00E2, 0x0084, 0x00E0, 0x0086, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x008D, 0x008E, 0x008F,  // 0x88
    0x0090, 0x0651, 0x0652, 0x00F4, 0x00A4, 0x0640, 0x00FB, 0x00F9,  // 0x90
    0x0621, 0x0622, 0x0623, 0x0624, 0x00A3, 0x0625, 0x0626, 0x0627,  // 0x98
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,  // 0xA0
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x0641, 0x00B5, 0x0642,  // 0xE0
    0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x0649, 0x064A,  // 0xE8
    0x2261, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

const CodePageDef* FindDef(std::uint32_t codePage) {
  const auto it = std::find_if(std::begin(kCodePages), std::end(kCodePages),
                               [codePage](const CodePageDef& def) { return def.codePage == codePage; });
  return it == std::end(kCodePages) ? nullptr : &*it;
}

std::uint32_t ResolveAlias(std::uint32_t codePage) {
  switch (codePage) {
    case CodePages::kAnsi:
    case CodePages::kThreadAnsi: return CodePages::ProcessAnsiCodePage();
    case CodePages::kOem: return CodePages::ProcessOemCodePage();
    default: return codePage;
  }
}

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf16(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  codePoint -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// ---- UTF-8 ---------------------------------------------------------------

// Decodes with one U+FFFD per maximal ill-formed subsequence (the Unicode
// recommendation, which the system's UTF-8 decoder follows): overlong forms,
// surrogates and values above U+10FFFF are ill-formed.
std::u16string DecodeUtf8(std::string_view narrow) {
  std::u16string out;
  out.reserve(narrow.size());
  std::size_t pos = 0;
  while (pos < narrow.size()) {
    const auto lead = static_cast<unsigned char>(narrow[pos]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++pos;
      continue;
    }
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0F;
      if (lead == 0xE0) secondLow = 0xA0;   // no overlong forms
      if (lead == 0xED) secondHigh = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codePoint = lead & 0x07;
      if (lead == 0xF0) secondLow = 0x90;   // no overlong forms
      if (lead == 0xF4) secondHigh = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(kReplacementChar);
      ++pos;
      continue;
    }
    std::size_t taken = 1;
    for (; taken < length && pos + taken < narrow.size(); ++taken) {
      const auto next = static_cast<unsigned char>(narrow[pos + taken]);
      const unsigned char low = taken == 1 ? secondLow : 0x80;
      const unsigned char high = taken == 1 ? secondHigh : 0xBF;
      if (next < low || next > high) break;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (taken == length) {
      AppendUtf16(out, codePoint);
    } else {
      out.push_back(kReplacementChar);
    }
    pos += taken;
  }
  return out;
}

std::string EncodeUtf8(std::u16string_view wide, bool* usedDefaultChar) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t codePoint = wide[i];
    if (IsHighSurrogate(codePoint) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint)) {
      codePoint = kReplacementChar;
      if (usedDefaultChar) *usedDefaultChar = true;
    }
    if (codePoint < 0x80) {
      out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
      out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
      out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
  }
  return out;
}

// ---- UTF-16 as "narrow" bytes -------------------------------------------

// A trailing odd byte is half a character: it becomes U+FFFD.
std::u16string DecodeUtf16Bytes(std::string_view narrow, bool bigEndian) {
  std::u16string out;
  out.reserve(narrow.size() / 2 + 1);
  for (std::size_t pos = 0; pos + 1 < narrow.size(); pos += 2) {
    const auto first = static_cast<unsigned char>(narrow[pos]);
    const auto second = static_cast<unsigned char>(narrow[pos + 1]);
    out.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  if (narrow.size() % 2 != 0) out.push_back(kReplacementChar);
  return out;
}

std::string EncodeUtf16Bytes(std::u16string_view wide, bool bigEndian) {
  std::string out;
  out.reserve(wide.size() * 2);
  for (const char16_t unit : wide) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
  }
  return out;
}

// ---- CP 720 ----------------------------------------------------------------

std::u16string DecodeCp720(std::string_view narrow) {
  std::u16string out;
  out.reserve(narrow.size());
  for (const char c : narrow) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x80 ? char16_t{byte} : kCp720High[byte - 0x80]);
  }
  return out;
}

std::string EncodeCp720(std::u16string_view wide, bool* usedDefaultChar) {
  static const std::unordered_map<char16_t, char> reverse = [] {
    std::unordered_map<char16_t, char> map;
    for (std::size_t i = 0; i < kCp720High.size(); ++i) {
      map.emplace(kCp720High[i], static_cast<char>(0x80 + i));
    }
    return map;
  }();
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    if (const auto it = reverse.find(unit); it != reverse.end()) {
      out.push_back(it->second);
      continue;
    }
    // One default character per character, not per surrogate.
    if (IsHighSurrogate(unit) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) ++i;
    out.push_back(kDefaultChar);
    if (usedDefaultChar) *usedDefaultChar = true;
  }
  return out;
}

// ---- iconv -----------------------------------------------------------------

/// Owns one iconv descriptor.
class IconvDescriptor {
 public:
  IconvDescriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvDescriptor() {
    if (IsOpen()) iconv_close(cd_);
  }
  IconvDescriptor(const IconvDescriptor&) = delete;
  IconvDescriptor& operator=(const IconvDescriptor&) = delete;

  bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

constexpr const char* kIconvWide = "UTF-16LE";

enum class Direction { Decode, Encode };

// The thread's descriptor for a code page and direction, reset to its
// initial state; null when iconv cannot convert that code page.
iconv_t Descriptor(const CodePageDef& def, Direction direction) {
  thread_local std::unordered_map<std::uint64_t, std::unique_ptr<IconvDescriptor>> cache;
  const std::uint64_t key = (std::uint64_t{def.codePage} << 1) | (direction == Direction::Encode ? 1 : 0);
  auto& slot = cache[key];
  if (!slot) {
    slot = direction == Direction::Decode ? std::make_unique<IconvDescriptor>(kIconvWide, def.iconvName)
                                          : std::make_unique<IconvDescriptor>(def.iconvName, kIconvWide);
  }
  if (!slot->IsOpen()) return nullptr;
  iconv(slot->Get(), nullptr, nullptr, nullptr, nullptr);
  return slot->Get();
}

// Runs iconv over [input, input + size) (or flushes its pending state when
// input is null), handing every produced chunk to sink. Returns 0 when all
// input was converted, otherwise iconv's errno, with `consumed` telling how
// far it got.
template <typename Sink>
int RunIconv(iconv_t cd, const char* input, std::size_t size, std::size_t& consumed, Sink&& sink) {
  std::array<char, 1024> buffer;
  // iconv's prototype is not const-correct; it never writes the input.
  char* in = const_cast<char*>(input);
  std::size_t inLeft = size;
  for (;;) {
    char* out = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t result =
        input ? iconv(cd, &in, &inLeft, &out, &outLeft) : iconv(cd, nullptr, nullptr, &out, &outLeft);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    sink(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
    consumed = size - inLeft;
    if (error != E2BIG) return error;
  }
}

// Whether a single byte has a character in the code page.
bool DecodesAlone(const CodePageDef& def, unsigned char byte) {
  const iconv_t cd = Descriptor(def, Direction::Decode);
  if (!cd) return false;
  const char input = static_cast<char>(byte);
  std::size_t consumed = 0;
  std::size_t produced = 0;
  const auto count = [&produced](const char*, std::size_t n) { produced += n; };
  if (RunIconv(cd, &input, 1, consumed, count) != 0) return false;
  RunIconv(cd, nullptr, 0, consumed, count);
  return produced > 0;
}

bool MapsUndefinedC1(const CodePageDef& def) {
  return def.family == Family::IconvWindowsAnsi;
}

std::optional<std::u16string> DecodeIconv(const CodePageDef& def, std::string_view narrow) {
  const iconv_t cd = Descriptor(def, Direction::Decode);
  if (!cd) return std::nullopt;
  std::u16string out;
  out.reserve(narrow.size());
  // UTF-16LE output comes in whole code units: chunks have an even size.
  const auto sink = [&out](const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
  };
  std::size_t pos = 0;
  while (pos < narrow.size()) {
    std::size_t consumed = 0;
    const int error = RunIconv(cd, narrow.data() + pos, narrow.size() - pos, consumed, sink);
    pos += consumed;
    if (error == 0) break;
    // A decoder that waits for a combining mark (1258) holds a character:
    // it must come out before the replacement.
    RunIconv(cd, nullptr, 0, consumed, sink);
    if (error != EILSEQ) {
      // EINVAL: the input ends inside a multibyte character, e.g. a
      // lone lead byte.
      out.push_back(kReplacementChar);
      pos = narrow.size();
      break;
    }
    const auto byte = static_cast<unsigned char>(narrow[pos]);
    const bool c1 = MapsUndefinedC1(def) && byte >= 0x80 && byte <= 0x9F;
    out.push_back(c1 ? char16_t{byte} : kReplacementChar);
    ++pos;  // a lead byte with a bad trail: the trail is read again alone
  }
  std::size_t consumed = 0;
  RunIconv(cd, nullptr, 0, consumed, sink);
  return out;
}

std::optional<std::string> EncodeIconv(const CodePageDef& def, std::u16string_view wide, bool* usedDefaultChar) {
  const iconv_t cd = Descriptor(def, Direction::Encode);
  if (!cd) return std::nullopt;
  const std::string input = EncodeUtf16Bytes(wide, false);
  std::string out;
  out.reserve(wide.size());
  const auto sink = [&out](const char* bytes, std::size_t n) { out.append(bytes, n); };
  std::size_t pos = 0;  // in code units
  while (pos < wide.size()) {
    std::size_t consumed = 0;
    const int error = RunIconv(cd, input.data() + pos * 2, input.size() - pos * 2, consumed, sink);
    pos += consumed / 2;
    if (error == 0) break;
    RunIconv(cd, nullptr, 0, consumed, sink);
    if (pos >= wide.size()) break;
    const char16_t unit = wide[pos];
    if (MapsUndefinedC1(def) && unit >= 0x80 && unit <= 0x9F && !DecodesAlone(def, static_cast<unsigned char>(unit))) {
      out.push_back(static_cast<char>(unit));
      ++pos;
      continue;
    }
    out.push_back(kDefaultChar);
    if (usedDefaultChar) *usedDefaultChar = true;
    const bool pair = IsHighSurrogate(unit) && pos + 1 < wide.size() && IsLowSurrogate(wide[pos + 1]);
    pos += pair ? 2 : 1;
  }
  std::size_t consumed = 0;
  RunIconv(cd, nullptr, 0, consumed, sink);
  return out;
}

bool IsNarrowCodePage(const CodePageDef& def) {
  return def.family != Family::Utf16Le && def.family != Family::Utf16Be;
}

}  // namespace

std::optional<std::uint32_t> CodePages::ParseAnsiCodePageSetting(const char* value) {
  if (!value || !*value) return std::nullopt;
  std::uint32_t codePage = 0;
  for (const char* c = value; *c; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    codePage = codePage * 10 + static_cast<std::uint32_t>(*c - '0');
    if (codePage > 0xFFFF) return std::nullopt;
  }
  const CodePageDef* def = FindDef(codePage);
  if (!def || !IsNarrowCodePage(*def)) return std::nullopt;
  return codePage;
}

std::uint32_t CodePages::ProcessAnsiCodePage() {
  static const std::uint32_t codePage =
      ParseAnsiCodePageSetting(std::getenv(kAnsiCodePageVariable)).value_or(kDefaultAnsiCodePage);
  return codePage;
}

std::uint32_t CodePages::ProcessOemCodePage() {
  return kDefaultOemCodePage;
}

bool CodePages::IsValidCodePage(std::uint32_t codePage) {
  return FindDef(codePage) != nullptr;
}

std::optional<std::u16string> CodePages::ToWide(std::uint32_t codePage, std::string_view narrow, bool /*precomposed*/) {
  const CodePageDef* def = FindDef(ResolveAlias(codePage));
  std::optional<std::u16string> result;
  if (def) {
    switch (def->family) {
      case Family::Utf8: result = DecodeUtf8(narrow); break;
      case Family::Utf16Le: result = DecodeUtf16Bytes(narrow, false); break;
      case Family::Utf16Be: result = DecodeUtf16Bytes(narrow, true); break;
      case Family::Cp720: result = DecodeCp720(narrow); break;
      case Family::Iconv:
      case Family::IconvWindowsAnsi: result = DecodeIconv(*def, narrow); break;
    }
  }
  if (!result) SetLastError(kErrorInvalidParameter);
  return result;
}

std::optional<std::string> CodePages::ToNarrow(std::uint32_t codePage, std::u16string_view wide,
                                               bool* usedDefaultChar) {
  if (usedDefaultChar) *usedDefaultChar = false;
  const CodePageDef* def = FindDef(ResolveAlias(codePage));
  std::optional<std::string> result;
  if (def) {
    switch (def->family) {
      case Family::Utf8: result = EncodeUtf8(wide, usedDefaultChar); break;
      case Family::Utf16Le: result = EncodeUtf16Bytes(wide, false); break;
      case Family::Utf16Be: result = EncodeUtf16Bytes(wide, true); break;
      case Family::Cp720: result = EncodeCp720(wide, usedDefaultChar); break;
      case Family::Iconv:
      case Family::IconvWindowsAnsi: result = EncodeIconv(*def, wide, usedDefaultChar); break;
    }
  }
  if (!result) SetLastError(kErrorInvalidParameter);
  return result;
}

namespace {

// Every code page we treat as an ANSI code page maps the bytes 0x00-0x7F to
// the same characters (the double-byte ones use only higher lead bytes), so
// ASCII text, by far the most common, converts without a converter.
bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

bool IsAscii(std::u16string_view text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string CodePages::ToUtf8(std::u16string_view wide) {
  if (IsAscii(wide)) return std::string(wide.begin(), wide.end());
  return EncodeUtf8(wide, nullptr);
}

std::u16string CodePages::FromUtf8(std::string_view narrow) {
  if (IsAscii(narrow)) return std::u16string(narrow.begin(), narrow.end());
  return DecodeUtf8(narrow);
}

namespace {

// A file name is bytes, and need not be text in the ANSI code page: a
// byte that begins no valid UTF-8 sequence is carried through the wide
// form as the lone low surrogate U+DC80 + (byte - 0x80), which no valid
// text holds, and written back as that byte, so the name reaches the file
// system as the user gave it.
constexpr char16_t kEscapedByteBase = 0xDC00;

bool IsEscapedByte(std::u16string_view wide, std::size_t i) {
  return wide[i] >= 0xDC80 && wide[i] <= 0xDCFF && !(i > 0 && IsHighSurrogate(wide[i - 1]));
}

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned char b0 = byte(0);
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() - at < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (byte(i) < (i == 1 ? low : 0x80) || byte(i) > (i == 1 ? high : 0xBF)) return 0;
  }
  return n;
}

}  // namespace

std::string CodePages::ToAnsi(std::u16string_view wide) {
  if (IsAscii(wide)) return std::string(wide.begin(), wide.end());
  std::string narrow;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= wide.size(); ++i) {
    if (i < wide.size() && !IsEscapedByte(wide, i)) continue;
    // The process ANSI code page is one we convert by construction.
    narrow += ToNarrow(kAnsi, wide.substr(from, i - from)).value_or(std::string());
    if (i < wide.size()) narrow += static_cast<char>(wide[i] - kEscapedByteBase);
    from = i + 1;
  }
  return narrow;
}

std::u16string CodePages::FromAnsi(std::string_view narrow) {
  if (IsAscii(narrow)) return std::u16string(narrow.begin(), narrow.end());
  if (ProcessAnsiCodePage() != kUtf8) return ToWide(kAnsi, narrow).value_or(std::u16string());
  std::u16string wide;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= narrow.size();) {
    const std::size_t length = i < narrow.size() ? Utf8SequenceLength(narrow, i) : 0;
    if (length != 0) {
      i += length;
      continue;
    }
    wide += DecodeUtf8(narrow.substr(from, i - from));
    if (i == narrow.size()) break;
    wide += static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(narrow[i]));
    from = ++i;
  }
  return wide;
}

}  // namespace platform
