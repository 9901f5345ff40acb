// Tests of the code-page stand-ins: the locale table the resource parser
// reads code pages from, and the narrow/wide conversions built on them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/CodePages.h"
#include "platform/LastError.h"
#include "platform/LocaleTable.h"

namespace {

using platform::CodePages;
using platform::LocaleTable;

// Writes each byte as two uppercase hex digits and a space, so "\xFC\x65" becomes "FC 65 " and a
// mismatch in non-ASCII bytes can be read in the test output. The loop variable is unsigned char
// because a negative char would be widened with its sign and print as FFFFFFFC.
std::string Hex(const std::string& bytes) {
  std::string out;
  char buffer[4];
  for (const unsigned char b : bytes) {
    // Two digits, a space and the terminating NUL fill the four bytes of the buffer exactly; a
    // longer format would be cut off by snprintf.
    std::snprintf(buffer, sizeof buffer, "%02X ", b);
    out += buffer;
  }
  return out;
}

// ---- locale table ----------------------------------------------------------

struct LocaleCase {
  std::uint16_t langid;
  const char* name;  // nullptr: no entry expected
  // 0 marks a locale without an ANSI code page. Both code page fields are ignored when name is
  // nullptr.
  std::uint32_t ansi;
  // 1 is the counterpart of ANSI 0 for a locale without an OEM code page.
  std::uint32_t oem;
};

// Checks each row through all three lookups: the entry from Find and the two functions that give a
// code page as text. The text is the plain decimal number, so 0x0419 must give "1251" and "866",
// and a Unicode-only locale gives "0" and "1" rather than no value.
TEST(LocaleTable, CodePagesOfLanguages) {
  const LocaleCase cases[] = {
      {0x0409, "en-US", 1252, 437},
      {0x0809, "en-GB", 1252, 850},
      {0x0407, "de-DE", 1252, 850},
      {0x040C, "fr-FR", 1252, 850},
      {0x0C0A, "es-ES", 1252, 850},
      {0x040A, "es-ES_tradnl", 1252, 850},
      {0x0419, "ru-RU", 1251, 866},
      {0x0422, "uk-UA", 1251, 866},
      {0x0C1A, "sr-Cyrl-CS", 1251, 855},
      {0x081A, "sr-Latn-CS", 1250, 852},
      {0x0411, "ja-JP", 932, 932},
      {0x0804, "zh-CN", 936, 936},
      {0x0404, "zh-TW", 950, 950},
      {0x0C04, "zh-HK", 950, 950},
      {0x1004, "zh-SG", 936, 936},
      {0x0412, "ko-KR", 949, 949},
      {0x041E, "th-TH", 874, 874},
      {0x0405, "cs-CZ", 1250, 852},
      {0x0415, "pl-PL", 1250, 852},
      {0x0408, "el-GR", 1253, 737},
      {0x041F, "tr-TR", 1254, 857},
      {0x042C, "az-Latn-AZ", 1254, 857},
      {0x040D, "he-IL", 1255, 862},
      {0x0401, "ar-SA", 1256, 720},
      {0x0429, "fa-IR", 1256, 720},
      {0x0425, "et-EE", 1257, 775},
      {0x0427, "lt-LT", 1257, 775},
      {0x042A, "vi-VN", 1258, 1258},
      // Unicode-only locales report ANSI 0 and OEM 1.
      {0x0439, "hi-IN", 0, 1},
      {0x0445, "bn-IN", 0, 1},
      {0x042B, "hy-AM", 0, 1},
      {0x0437, "ka-GE", 0, 1},
      {0x0449, "ta-IN", 0, 1},
      {0x0481, "mi-NZ", 0, 1},
      // Neutral sublanguage and the invariant locale.
      {0x0009, "en", 1252, 437},
      {0x0004, "zh-Hans", 936, 936},
      {0x7C04, "zh-Hant", 950, 950},
      {0x007F, "", 1252, 437},
      // Unknown identifiers.
      {0x1234, nullptr, 0, 0},
      {0x0066, nullptr, 0, 0},
      {0x7C09, nullptr, 0, 0},
      {0xFFFF, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "langid 0x" << std::hex << c.langid);
    const auto info = LocaleTable::Find(c.langid);
    // An unknown identifier must be refused by the text functions as well as by Find, not answered
    // with a default. The continue keeps the checks below from reading an empty optional.
    if (!c.name) {
      EXPECT_FALSE(info.has_value());
      EXPECT_FALSE(LocaleTable::DefaultAnsiCodePageText(c.langid).has_value());
      EXPECT_FALSE(LocaleTable::DefaultOemCodePageText(c.langid).has_value());
      continue;
    }
    ASSERT_TRUE(info.has_value());
    // The entry carries the identifier that was asked for, so the neutral 0x0009 stays 0x0009 and
    // is not turned into 0x0409, although both have the same code pages.
    EXPECT_EQ(info->langid, c.langid);
    // Compares characters, not pointers. The invariant locale 0x007F has an empty name, which
    // differs from the nullptr that marks a missing entry in the table above.
    EXPECT_STREQ(info->name, c.name);
    EXPECT_EQ(info->ansiCodePage, c.ansi);
    EXPECT_EQ(info->oemCodePage, c.oem);
    EXPECT_EQ(LocaleTable::DefaultAnsiCodePageText(c.langid), std::to_string(c.ansi));
    EXPECT_EQ(LocaleTable::DefaultOemCodePageText(c.langid), std::to_string(c.oem));
  }
}

// Unlike the identifiers in the table above, these three do not come back as themselves: Find
// returns the entry of kProcessDefaultLangId, so info->langid differs from the argument.
TEST(LocaleTable, DefaultIdentifiersResolveToProcessDefault) {
  for (const std::uint16_t langid : {0x0000, 0x0400, 0x0800}) {
    SCOPED_TRACE(langid);
    const auto info = LocaleTable::Find(static_cast<std::uint16_t>(langid));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->langid, LocaleTable::kProcessDefaultLangId);
    EXPECT_STREQ(info->name, "en-US");
    EXPECT_EQ(LocaleTable::DefaultAnsiCodePageText(static_cast<std::uint16_t>(langid)), "1252");
  }
}

// Every code page the table names must be one the converters handle, or a
// resource in that language could not be read.
TEST(LocaleTable, EveryRealCodePageIsConvertible) {
  // The counter is wider than the 16-bit identifier on purpose: a uint16_t would wrap from 0xFFFF
  // to 0 and the loop would not end.
  for (std::uint32_t langid = 0; langid <= 0xFFFF; ++langid) {
    const auto info = LocaleTable::Find(static_cast<std::uint16_t>(langid));
    if (!info) continue;
    SCOPED_TRACE(info->name);
    // 0 here, and 1 for OEM below, are marks for "no such code page" and not numbers to convert
    // with, so they are left out of the validity check.
    if (info->ansiCodePage != 0) {
      EXPECT_TRUE(CodePages::IsValidCodePage(info->ansiCodePage));
    }
    if (info->oemCodePage != 1) {
      EXPECT_TRUE(CodePages::IsValidCodePage(info->oemCodePage));
    }
    // The two marks must come together. An entry with ANSI 0 and OEM 437, or ANSI 1252 and OEM 1,
    // would fail here.
    EXPECT_EQ(info->ansiCodePage == 0, info->oemCodePage == 1);
  }
}

// ---- conversions -----------------------------------------------------------

struct ConversionCase {
  // This struct serves three tables. The first is checked in both directions, the one for
  // unmappable characters only from wide to narrow, and the one for invalid bytes only from narrow
  // to wide.
  std::uint32_t codePage;
  std::u16string wide;
  // A string built from a bare literal ends at the first NUL, so the UTF-16 rows pass their length
  // explicitly.
  std::string narrow;
};

TEST(CodePages, RoundTripsCharacteristicText) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x9Fe"
  // would be read as one number, while "\x9F" "e" is the byte 9F and the letter e. The last two
  // rows show the byte order: "Aé" is 41 00 E9 00 in 1200 and 00 41 00 E9 in 1201.
  const ConversionCase cases[] = {
      {1252, u"Grüße", "\x47\x72\xFC\xDF\x65"},
      {1252, u"€ ‰", "\x80\x20\x89"},
      {1250, u"Příliš žluťoučký", "\x50\xF8\xED\x6C\x69\x9A\x20\x9E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD"},
      {1251, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {1253, u"Ελλάδα", "\xC5\xEB\xEB\xDC\xE4\xE1"},
      {1254, u"Ağaç şğİ", "\x41\xF0\x61\xE7\x20\xFE\xF0\xDD"},
      {1255, u"שלום", "\xF9\xEC\xE5\xED"},
      {1256, u"مرحبا", "\xE3\xD1\xCD\xC8\xC7"},
      {1257, u"Ąžuolas ēā", "\xC0\xFE\x75\x6F\x6C\x61\x73\x20\xE7\xE2"},
      // 1258 keeps tone marks apart: precomposed letters are written as
      // base + combining mark and composed again when read.
      {1258, u"Tiếng Việt",
       "Ti\xEA\xEC"
       "ng Vi\xEA\xF2"
       "t"},
      {874, u"ภาษาไทย", "\xC0\xD2\xC9\xD2\xE4\xB7\xC2"},
      {932, u"日本語ｶﾅ", "\x93\xFA\x96\x7B\x8C\xEA\xB6\xC5"},
      {936, u"简体中文", "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4"},
      {949, u"한국어", "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {950, u"繁體中文", "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5"},
      {437, u"Ça «░»", "\x80\x61\x20\xAE\xB0\xAF"},
      {850, u"Ñandú ®", "\xA5\x61\x6E\x64\xA3\x20\xA9"},
      {866, u"Привет", "\x8F\xE0\xA8\xA2\xA5\xE2"},
      {852, u"Łódź", "\x9D\xA2\x64\xAB"},
      {737, u"Ελλάδα", "\x84\xA2\xA2\xE1\x9B\x98"},
      {775, u"Ąžuolas", "\xB5\xD8\x75\x6F\x6C\x61\x73"},
      {855, u"Љубав", "\x91\xE7\xA2\xA0\xEB"},
      {857, u"Ağaç ı", "\x41\xA7\x61\x87\x20\x8D"},
      {862, u"שלום", "\x99\x8C\x85\x8D"},
      {869, u"Ελλάδα", "\xA8\xE5\xE5\x9B\xDD\xD6"},
      {720, u"مرحبا", "\xEA\xA9\xA5\xA0\x9F"},
      {20127, u"plain", "plain"},
      {28591, u"café ÿ", "\x63\x61\x66\xE9\x20\xFF"},
      {65001, u"Grüße 日本 😀",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      {1200, u"Aé", std::string("A\0\xE9\0", 4)},
      {1201, u"Aé", std::string("\0A\0\xE9", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
    // Starts as true so that ToNarrow has to clear it; a call that left the flag untouched would
    // fail the check below.
    bool usedDefault = true;
    const auto narrow = CodePages::ToNarrow(c.codePage, c.wide, &usedDefault);
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(Hex(*narrow), Hex(c.narrow));
    EXPECT_FALSE(usedDefault);
    // Reads the expected bytes from the table, not the ones just produced, so that an error made
    // the same way in both directions cannot cancel itself out.
    EXPECT_EQ(CodePages::ToWide(c.codePage, c.narrow), c.wide);
  }
}

TEST(CodePages, UnmappableCharactersBecomeQuestionMarks) {
  // For 1252, "a日本b" becomes 61 3F 3F 62. The 65001 row differs: UTF-8 can write U+FFFD itself, so
  // the lone surrogate becomes EF BF BD instead of '?', yet it still counts as a use of the
  // default character.
  const ConversionCase cases[] = {
      {1252, u"a日本b", "a??b"},
      {1251, u"日x", "?x"},
      {932, u"Ω한", "\x83\xB6?"},  // Greek is in 932, Hangul is not
      {720, u"ا日", "\x9F?"},
      {1252, u"x😀y", "x?y"},  // one '?' per character, not per code unit
      {1252,
       u"a\xD800"
       "b",
       "a?b"},                   // lone high surrogate
      {1252, u"a\xDC00", "a?"},  // lone low surrogate at the end
      {932, u"\xD83D", "?"},     // lone high surrogate at the end
      {65001,
       u"a\xD800"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << " " << Hex(c.narrow));
    // Starts as false here, the reverse of the round-trip test, so that the conversion itself has
    // to report the loss.
    bool usedDefault = false;
    const auto narrow = CodePages::ToNarrow(c.codePage, c.wide, &usedDefault);
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(Hex(*narrow), Hex(c.narrow));
    EXPECT_TRUE(usedDefault);
  }
}

TEST(CodePages, InvalidBytesBecomeReplacementCharacters) {
  // E2 82 is the valid beginning of a longer sequence and gives one U+FFFD, but in ED A0 80 the A0
  // may not follow ED, so each of the three bytes gives its own. In the 932 row "\x93 " the space
  // is no trail byte: only the lead byte is replaced and the space is kept.
  const ConversionCase cases[] = {
      // UTF-8: one U+FFFD per maximal ill-formed subsequence.
      {65001, u"\xFFFD\xFFFD", "\xC0\xAF"},                      // overlong '/'
      {65001, u"\xFFFD\xFFFD\xFFFD", "\xED\xA0\x80"},            // encoded surrogate
      {65001, u"\xFFFD\xFFFD\xFFFD\xFFFD", "\xF4\x90\x80\x80"},  // above U+10FFFF
      {65001,
       u"a\xFFFD"
       "b",
       "a\xE2\x82"
       "b"},                           // truncated sequence
      {65001, u"\xFFFD", "\xE2\x82"},  // truncated at the end
      {65001,
       u"\xFFFD"
       "a",
       "\x80"
       "a"},  // stray continuation
      {65001, u"\xFFFD", "\xFF"},
      // DBCS: a lead byte without a usable trail byte.
      {932, u"a\xFFFD", "a\x93"},
      {936, u"\xFFFD", "\x81"},
      {949, u"x\xFFFD", "x\xC7"},
      {950, u"\xFFFD", "\xA4"},
      {932, u"\xFFFD ", "\x93 "},
      // Half a UTF-16 code unit.
      {1200, u"A\xFFFD", std::string("A\0\x42", 3)},
      // Undefined bytes of the Windows ANSI code pages: C1 controls in the
      // 0x80-0x9F range, U+FFFD above it.
      {1252, u"\x0081\x008D\x008F\x0090\x009D", "\x81\x8D\x8F\x90\x9D"},
      {1253, u"\xFFFD", "\xAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << " " << Hex(c.narrow));
    // Bad bytes are no failure of the call. ToWide still returns a value, and an empty optional
    // would compare unequal here.
    EXPECT_EQ(CodePages::ToWide(c.codePage, c.narrow), c.wide);
  }
}

TEST(CodePages, UndefinedC1BytesSurviveRoundTrip) {
  // 0x80 is the one defined byte among these six and becomes the euro sign. The other five come
  // out as the control characters with the same number, which lets them be written back as the
  // same bytes.
  const std::string bytes = "\x80\x81\x8D\x8F\x90\x9D";
  const auto wide = CodePages::ToWide(1252, bytes);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(*wide, u"€\x0081\x008D\x008F\x0090\x009D");
  EXPECT_EQ(CodePages::ToNarrow(1252, *wide), bytes);
  // U+0080 is not undefined-byte 0x80 in 1252 (that is the euro sign).
  EXPECT_EQ(CodePages::ToNarrow(1252, u"\x0080"), "?");
}

TEST(CodePages, ArbitraryInputNeverBreaksConversion) {
  const std::uint32_t codePages[] = {437,  720,  737,  775,  850,   852,   855,   857,   862,  866,  869,
                                     874,  932,  936,  949,  950,   1200,  1250,  1251,  1252, 1253, 1254,
                                     1255, 1256, 1257, 1258, 20127, 28591, 51932, 54936, 65001};
  // The fixed seed gives the same input on every run, so a failure can be repeated.
  std::mt19937 random(20240607);
  std::string bytes(4096, '\0');
  // The cast keeps the low 8 bits of each random number, so lead bytes, stray trail bytes and NULs
  // can all turn up.
  for (auto& b : bytes) b = static_cast<char>(random());
  std::u16string units(2048, u'\0');
  // Keeps the low 16 bits, so the units can include surrogates without a partner.
  for (auto& u : units) u = static_cast<char16_t>(random());
  for (const auto cp : codePages) {
    SCOPED_TRACE(cp);
    ASSERT_TRUE(CodePages::IsValidCodePage(cp));
    // In UTF-16 "abc" is not three characters: 61 62 makes the single unit 0x6261 and 63 is left
    // over as half a unit.
    if (cp != CodePages::kUtf16Le) {
      EXPECT_EQ(CodePages::ToWide(cp, "abc"), u"abc");
    }
    const auto wide = CodePages::ToWide(cp, bytes);
    ASSERT_TRUE(wide.has_value());
    EXPECT_FALSE(wide->empty());
    const auto narrow = CodePages::ToNarrow(cp, units);
    ASSERT_TRUE(narrow.has_value());
    EXPECT_FALSE(narrow->empty());
    // What one direction produced, the other reads back unchanged.
    const auto again = CodePages::ToNarrow(cp, *CodePages::ToWide(cp, *narrow));
    ASSERT_TRUE(again.has_value());
    // The comparison starts from the narrow text, not from the random units, because characters
    // the code page lacks are already lost by then. A '?' put in their place reads back as '?' and
    // is written as '?' again, so the second pass must change nothing.
    EXPECT_EQ(*again, *narrow);
  }
}

TEST(CodePages, UnsupportedCodePagesFailWithInvalidParameter) {
  for (const std::uint32_t cp : {2u, 42u, 1259u, 12345u, 65000u, 70000u}) {
    SCOPED_TRACE(cp);
    EXPECT_FALSE(CodePages::IsValidCodePage(cp));
    // Cleared before each of the two calls, so the error read afterwards must come from that call
    // and not from the one before it.
    platform::SetLastError(0);
    EXPECT_FALSE(CodePages::ToWide(cp, "a").has_value());
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
    platform::SetLastError(0);
    EXPECT_FALSE(CodePages::ToNarrow(cp, u"a").has_value());
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  }
  // The aliases convert but are not code pages of their own.
  EXPECT_FALSE(CodePages::IsValidCodePage(CodePages::kAnsi));
  EXPECT_FALSE(CodePages::IsValidCodePage(CodePages::kOem));
}

TEST(CodePages, AliasesUseProcessCodePages) {
  EXPECT_EQ(CodePages::ProcessOemCodePage(), 437u);
  EXPECT_EQ(CodePages::ToWide(CodePages::kOem, "\x80"), u"Ç");
  // C3 A9 is one character in UTF-8 but two in a single-byte code page. The results are therefore
  // compared with those of ProcessAnsiCodePage and not with a fixed text, so the test holds
  // whichever ANSI code page the process runs with.
  const std::string narrow = "caf\xC3\xA9";
  EXPECT_EQ(CodePages::ToWide(CodePages::kAnsi, narrow), CodePages::ToWide(CodePages::ProcessAnsiCodePage(), narrow));
  EXPECT_EQ(CodePages::ToWide(CodePages::kThreadAnsi, narrow),
            CodePages::ToWide(CodePages::ProcessAnsiCodePage(), narrow));
}

TEST(CodePages, Utf8Helpers) {
  const std::u16string wide = u"Pfad/日本/😀";
  // The last character is a surrogate pair, D83D DE00, which must become the four bytes F0 9F 98
  // 80 and then a pair again, not two sequences of three bytes.
  EXPECT_EQ(CodePages::FromUtf8(CodePages::ToUtf8(wide)), wide);
  EXPECT_EQ(CodePages::ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
  EXPECT_EQ(CodePages::FromUtf8("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
}

struct SettingCase {
  // nullptr stands for a variable that is not set.
  const char* value;
  // No value means that the setting is refused.
  std::optional<std::uint32_t> codePage;
};

TEST(CodePages, ParsesAnsiCodePageSetting) {
  // The whole text must be decimal digits: a sign, a space or a trailing letter refuses it, while
  // a leading zero is accepted. 4294968548 is 4294967296 + 1252, so a parser that let 32 bits
  // overflow would take it for 1252.
  const SettingCase cases[] = {
      {"1252", 1252},
      {"65001", 65001},
      {"932", 932},
      {"0932", 932},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"12a", std::nullopt},
      {" 1252", std::nullopt},
      {"+1252", std::nullopt},
      {"-1", std::nullopt},
      {"0", std::nullopt},
      {"1", std::nullopt},
      {"1200", std::nullopt},        // UTF-16 is no narrow code page
      {"12345", std::nullopt},       // not a code page
      {"4294968548", std::nullopt},  // 1252 modulo 2^32
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(CodePages::ParseAnsiCodePageSetting(c.value), c.codePage);
  }
}

// The process code page is read once, so the variable is tried in a fresh
// process (the threadsafe death-test style re-executes the test binary).
TEST(CodePagesProcess, AnsiCodePageFromEnvironment) {
  // A forked child would inherit a code page that an earlier test had already made the process
  // read, and setenv would then come too late.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // All checks run in the child, and its exit code carries the result back: 0 only if the number
  // and both conversions agree. The variable is set in the child alone, so the environment of the
  // other tests stays as it was.
  EXPECT_EXIT(
      {
        setenv(CodePages::kAnsiCodePageVariable, "1251", 1);
        const bool ok = CodePages::ProcessAnsiCodePage() == 1251 && CodePages::FromAnsi("\xCF\xF0\xE8") == u"При" &&
                        CodePages::ToAnsi(u"При") == "\xCF\xF0\xE8";
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // Needs a child of its own, since the first one has fixed its code page at 1251. A setting that
  // cannot be parsed is not an error but falls back to UTF-8.
  EXPECT_EXIT(
      {
        setenv(CodePages::kAnsiCodePageVariable, "bogus", 1);
        std::exit(CodePages::ProcessAnsiCodePage() == CodePages::kUtf8 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
