// The system's locale data reduced to what resource conversion asks of it:
// name and default ANSI / OEM code page per language identifier. The table
// is grouped by primary language for reading and sorted at compile time for
// lookup; a duplicate identifier fails the build.

#include "platform/LocaleTable.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace platform {
namespace {

// Code pages a locale can default to, named for reading the table.
constexpr std::uint32_t kUnicodeOnlyAnsi = 0;  // LOCALE_IDEFAULTANSICODEPAGE "0"
// This marker is 1 where the ANSI one is 0, so the two cannot be swapped and neither is a code
// page to convert text with. Hindi (0x0439) carries both: its ANSI text comes out as "0" and its
// OEM text as "1". Nothing below filters the markers out, so callers receive them like ordinary
// code page numbers and have to recognise them.
constexpr std::uint32_t kUnicodeOnlyOem = 1;   // LOCALE_IDEFAULTCODEPAGE "1"

// clang-format off
constexpr LocaleInfo kLocales[] = {
    // Invariant locale: no name, Western code pages.
    {0x007F, "", 1252, 437},
    // The pseudo-locale reserved for testing localisation (accented Latin).
    {0x0501, "qps-ploc", 1252, 850},

    // Arabic
    {0x0001, "ar", 1256, 720},
    {0x0401, "ar-SA", 1256, 720}, {0x0801, "ar-IQ", 1256, 720}, {0x0C01, "ar-EG", 1256, 720},
    {0x1001, "ar-LY", 1256, 720}, {0x1401, "ar-DZ", 1256, 720}, {0x1801, "ar-MA", 1256, 720},
    {0x1C01, "ar-TN", 1256, 720}, {0x2001, "ar-OM", 1256, 720}, {0x2401, "ar-YE", 1256, 720},
    {0x2801, "ar-SY", 1256, 720}, {0x2C01, "ar-JO", 1256, 720}, {0x3001, "ar-LB", 1256, 720},
    {0x3401, "ar-KW", 1256, 720}, {0x3801, "ar-AE", 1256, 720}, {0x3C01, "ar-BH", 1256, 720},
    {0x4001, "ar-QA", 1256, 720},
    // Bulgarian
    {0x0002, "bg", 1251, 866}, {0x0402, "bg-BG", 1251, 866},
    // Catalan, Valencian
    {0x0003, "ca", 1252, 850}, {0x0403, "ca-ES", 1252, 850}, {0x0803, "ca-ES-valencia", 1252, 850},
    // Chinese
    {0x0004, "zh-Hans", 936, 936}, {0x7804, "zh", 936, 936}, {0x7C04, "zh-Hant", 950, 950},
    {0x0404, "zh-TW", 950, 950}, {0x0804, "zh-CN", 936, 936}, {0x0C04, "zh-HK", 950, 950},
    {0x1004, "zh-SG", 936, 936}, {0x1404, "zh-MO", 950, 950},
    // Czech
    {0x0005, "cs", 1250, 852}, {0x0405, "cs-CZ", 1250, 852},
    // Danish
    {0x0006, "da", 1252, 850}, {0x0406, "da-DK", 1252, 850},
    // German
    {0x0007, "de", 1252, 850},
    {0x0407, "de-DE", 1252, 850}, {0x0807, "de-CH", 1252, 850}, {0x0C07, "de-AT", 1252, 850},
    {0x1007, "de-LU", 1252, 850}, {0x1407, "de-LI", 1252, 850},
    // Greek
    {0x0008, "el", 1253, 737}, {0x0408, "el-GR", 1253, 737},
    // English
    {0x0009, "en", 1252, 437},
    {0x0409, "en-US", 1252, 437}, {0x0809, "en-GB", 1252, 850}, {0x0C09, "en-AU", 1252, 850},
    {0x1009, "en-CA", 1252, 850}, {0x1409, "en-NZ", 1252, 850}, {0x1809, "en-IE", 1252, 850},
    {0x1C09, "en-ZA", 1252, 437}, {0x2009, "en-JM", 1252, 850}, {0x2409, "en-029", 1252, 850},
    {0x2809, "en-BZ", 1252, 850}, {0x2C09, "en-TT", 1252, 850}, {0x3009, "en-ZW", 1252, 437},
    {0x3409, "en-PH", 1252, 437}, {0x3809, "en-ID", 1252, 850}, {0x3C09, "en-HK", 1252, 437},
    {0x4009, "en-IN", 1252, 437}, {0x4409, "en-MY", 1252, 437}, {0x4809, "en-SG", 1252, 437},
    {0x4C09, "en-AE", 1252, 437},
    // Spanish
    {0x000A, "es", 1252, 850},
    {0x040A, "es-ES_tradnl", 1252, 850}, {0x080A, "es-MX", 1252, 850}, {0x0C0A, "es-ES", 1252, 850},
    {0x100A, "es-GT", 1252, 850}, {0x140A, "es-CR", 1252, 850}, {0x180A, "es-PA", 1252, 850},
    {0x1C0A, "es-DO", 1252, 850}, {0x200A, "es-VE", 1252, 850}, {0x240A, "es-CO", 1252, 850},
    {0x280A, "es-PE", 1252, 850}, {0x2C0A, "es-AR", 1252, 850}, {0x300A, "es-EC", 1252, 850},
    {0x340A, "es-CL", 1252, 850}, {0x380A, "es-UY", 1252, 850}, {0x3C0A, "es-PY", 1252, 850},
    {0x400A, "es-BO", 1252, 850}, {0x440A, "es-SV", 1252, 850}, {0x480A, "es-HN", 1252, 850},
    {0x4C0A, "es-NI", 1252, 850}, {0x500A, "es-PR", 1252, 850}, {0x540A, "es-US", 1252, 850},
    {0x580A, "es-419", 1252, 850}, {0x5C0A, "es-CU", 1252, 850},
    // Finnish
    {0x000B, "fi", 1252, 850}, {0x040B, "fi-FI", 1252, 850},
    // French
    {0x000C, "fr", 1252, 850},
    {0x040C, "fr-FR", 1252, 850}, {0x080C, "fr-BE", 1252, 850}, {0x0C0C, "fr-CA", 1252, 850},
    {0x100C, "fr-CH", 1252, 850}, {0x140C, "fr-LU", 1252, 850}, {0x180C, "fr-MC", 1252, 850},
    {0x1C0C, "fr-029", 1252, 850}, {0x200C, "fr-RE", 1252, 850}, {0x240C, "fr-CD", 1252, 850},
    {0x280C, "fr-SN", 1252, 850}, {0x2C0C, "fr-CM", 1252, 850}, {0x300C, "fr-CI", 1252, 850},
    {0x340C, "fr-ML", 1252, 850}, {0x380C, "fr-MA", 1252, 850}, {0x3C0C, "fr-HT", 1252, 850},
    // Hebrew
    {0x000D, "he", 1255, 862}, {0x040D, "he-IL", 1255, 862},
    // Hungarian
    {0x000E, "hu", 1250, 852}, {0x040E, "hu-HU", 1250, 852},
    // Icelandic
    {0x000F, "is", 1252, 850}, {0x040F, "is-IS", 1252, 850},
    // Italian
    {0x0010, "it", 1252, 850}, {0x0410, "it-IT", 1252, 850}, {0x0810, "it-CH", 1252, 850},
    // Japanese
    {0x0011, "ja", 932, 932}, {0x0411, "ja-JP", 932, 932},
    // Korean
    {0x0012, "ko", 949, 949}, {0x0412, "ko-KR", 949, 949},
    // Dutch
    {0x0013, "nl", 1252, 850}, {0x0413, "nl-NL", 1252, 850}, {0x0813, "nl-BE", 1252, 850},
    // Norwegian
    {0x0014, "no", 1252, 850}, {0x7814, "nn", 1252, 850}, {0x7C14, "nb", 1252, 850},
    {0x0414, "nb-NO", 1252, 850}, {0x0814, "nn-NO", 1252, 850},
    // Polish
    {0x0015, "pl", 1250, 852}, {0x0415, "pl-PL", 1250, 852},
    // Portuguese
    {0x0016, "pt", 1252, 850}, {0x0416, "pt-BR", 1252, 850}, {0x0816, "pt-PT", 1252, 850},
    // Romansh
    {0x0017, "rm", 1252, 850}, {0x0417, "rm-CH", 1252, 850},
    // Romanian
    {0x0018, "ro", 1250, 852}, {0x0418, "ro-RO", 1250, 852}, {0x0818, "ro-MD", 1250, 852},
    // Russian
    {0x0019, "ru", 1251, 866}, {0x0419, "ru-RU", 1251, 866}, {0x0819, "ru-MD", 1251, 866},
    // Croatian, Serbian, Bosnian
    {0x001A, "hr", 1250, 852},
    {0x641A, "bs-Cyrl", 1251, 855}, {0x681A, "bs-Latn", 1250, 852}, {0x6C1A, "sr-Cyrl", 1251, 855},
    {0x701A, "sr-Latn", 1250, 852}, {0x781A, "bs", 1250, 852}, {0x7C1A, "sr", 1250, 852},
    {0x041A, "hr-HR", 1250, 852}, {0x081A, "sr-Latn-CS", 1250, 852}, {0x0C1A, "sr-Cyrl-CS", 1251, 855},
    {0x101A, "hr-BA", 1250, 852}, {0x141A, "bs-Latn-BA", 1250, 852}, {0x181A, "sr-Latn-BA", 1250, 852},
    {0x1C1A, "sr-Cyrl-BA", 1251, 855}, {0x201A, "bs-Cyrl-BA", 1251, 855}, {0x241A, "sr-Latn-RS", 1250, 852},
    {0x281A, "sr-Cyrl-RS", 1251, 855}, {0x2C1A, "sr-Latn-ME", 1250, 852}, {0x301A, "sr-Cyrl-ME", 1251, 855},
    // Slovak
    {0x001B, "sk", 1250, 852}, {0x041B, "sk-SK", 1250, 852},
    // Albanian
    {0x001C, "sq", 1250, 852}, {0x041C, "sq-AL", 1250, 852},
    // Swedish
    {0x001D, "sv", 1252, 850}, {0x041D, "sv-SE", 1252, 850}, {0x081D, "sv-FI", 1252, 850},
    // Thai
    {0x001E, "th", 874, 874}, {0x041E, "th-TH", 874, 874},
    // Turkish
    {0x001F, "tr", 1254, 857}, {0x041F, "tr-TR", 1254, 857},
    // Urdu
    {0x0020, "ur", 1256, 720}, {0x0420, "ur-PK", 1256, 720}, {0x0820, "ur-IN", 1256, 720},
    // Indonesian
    {0x0021, "id", 1252, 850}, {0x0421, "id-ID", 1252, 850},
    // Ukrainian
    {0x0022, "uk", 1251, 866}, {0x0422, "uk-UA", 1251, 866},
    // Belarusian
    {0x0023, "be", 1251, 866}, {0x0423, "be-BY", 1251, 866},
    // Slovenian
    {0x0024, "sl", 1250, 852}, {0x0424, "sl-SI", 1250, 852},
    // Estonian, Latvian, Lithuanian
    {0x0025, "et", 1257, 775}, {0x0425, "et-EE", 1257, 775},
    {0x0026, "lv", 1257, 775}, {0x0426, "lv-LV", 1257, 775},
    {0x0027, "lt", 1257, 775}, {0x0427, "lt-LT", 1257, 775},
    // Tajik
    {0x0028, "tg", 1251, 866}, {0x7C28, "tg-Cyrl", 1251, 866}, {0x0428, "tg-Cyrl-TJ", 1251, 866},
    // Persian
    {0x0029, "fa", 1256, 720}, {0x0429, "fa-IR", 1256, 720},
    // Vietnamese
    {0x002A, "vi", 1258, 1258}, {0x042A, "vi-VN", 1258, 1258},
    // Armenian
    {0x002B, "hy", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x042B, "hy-AM", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Azerbaijani
    {0x002C, "az", 1254, 857}, {0x742C, "az-Cyrl", 1251, 866}, {0x782C, "az-Latn", 1254, 857},
    {0x042C, "az-Latn-AZ", 1254, 857}, {0x082C, "az-Cyrl-AZ", 1251, 866},
    // Basque
    {0x002D, "eu", 1252, 850}, {0x042D, "eu-ES", 1252, 850},
    // Upper and Lower Sorbian
    {0x002E, "hsb", 1252, 850}, {0x7C2E, "dsb", 1252, 850},
    {0x042E, "hsb-DE", 1252, 850}, {0x082E, "dsb-DE", 1252, 850},
    // Macedonian
    {0x002F, "mk", 1251, 866}, {0x042F, "mk-MK", 1251, 866},
    // Southern Sotho, Tsonga, Tswana, Venda, Xhosa, Zulu, Afrikaans
    {0x0030, "st", 1252, 850}, {0x0430, "st-ZA", 1252, 850},
    {0x0031, "ts", 1252, 850}, {0x0431, "ts-ZA", 1252, 850},
    {0x0032, "tn", 1252, 850}, {0x0432, "tn-ZA", 1252, 850}, {0x0832, "tn-BW", 1252, 850},
    {0x0033, "ve", 1252, 850}, {0x0433, "ve-ZA", 1252, 850},
    {0x0034, "xh", 1252, 850}, {0x0434, "xh-ZA", 1252, 850},
    {0x0035, "zu", 1252, 850}, {0x0435, "zu-ZA", 1252, 850},
    {0x0036, "af", 1252, 850}, {0x0436, "af-ZA", 1252, 850},
    // Georgian
    {0x0037, "ka", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0437, "ka-GE", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Faroese
    {0x0038, "fo", 1252, 850}, {0x0438, "fo-FO", 1252, 850},
    // Hindi
    {0x0039, "hi", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0439, "hi-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Maltese
    {0x003A, "mt", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x043A, "mt-MT", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Sami
    {0x003B, "se", 1252, 850}, {0x703B, "smn", 1252, 850}, {0x743B, "sms", 1252, 850},
    {0x783B, "sma", 1252, 850}, {0x7C3B, "smj", 1252, 850},
    {0x043B, "se-NO", 1252, 850}, {0x083B, "se-SE", 1252, 850}, {0x0C3B, "se-FI", 1252, 850},
    {0x103B, "smj-NO", 1252, 850}, {0x143B, "smj-SE", 1252, 850}, {0x183B, "sma-NO", 1252, 850},
    {0x1C3B, "sma-SE", 1252, 850}, {0x203B, "sms-FI", 1252, 850}, {0x243B, "smn-FI", 1252, 850},
    // Irish
    {0x003C, "ga", 1252, 850}, {0x083C, "ga-IE", 1252, 850},
    // Yiddish
    {0x003D, "yi", 1255, 862}, {0x043D, "yi-001", 1255, 862},
    // Malay
    {0x003E, "ms", 1252, 850}, {0x043E, "ms-MY", 1252, 850}, {0x083E, "ms-BN", 1252, 850},
    // Kazakh, Kyrgyz
    {0x003F, "kk", 1251, 866}, {0x043F, "kk-KZ", 1251, 866},
    {0x0040, "ky", 1251, 866}, {0x0440, "ky-KG", 1251, 866},
    // Swahili
    {0x0041, "sw", 1252, 437}, {0x0441, "sw-KE", 1252, 437},
    // Turkmen
    {0x0042, "tk", 1250, 852}, {0x0442, "tk-TM", 1250, 852},
    // Uzbek
    {0x0043, "uz", 1254, 857}, {0x7843, "uz-Cyrl", 1251, 866}, {0x7C43, "uz-Latn", 1254, 857},
    {0x0443, "uz-Latn-UZ", 1254, 857}, {0x0843, "uz-Cyrl-UZ", 1251, 866},
    // Tatar
    {0x0044, "tt", 1251, 866}, {0x0444, "tt-RU", 1251, 866},
    // Languages of South Asia written in Brahmic scripts: Unicode only.
    {0x0045, "bn", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0445, "bn-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0845, "bn-BD", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0046, "pa", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0446, "pa-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x7C46, "pa-Arab", 1256, 720}, {0x0846, "pa-Arab-PK", 1256, 720},
    {0x0047, "gu", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0447, "gu-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0048, "or", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0448, "or-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0049, "ta", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0449, "ta-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0849, "ta-LK", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x004A, "te", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x044A, "te-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x004B, "kn", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x044B, "kn-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x004C, "ml", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x044C, "ml-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x004D, "as", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x044D, "as-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x004E, "mr", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x044E, "mr-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x004F, "sa", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x044F, "sa-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Mongolian
    {0x0050, "mn", 1251, 866}, {0x7850, "mn-Cyrl", 1251, 866},
    {0x7C50, "mn-Mong", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0450, "mn-MN", 1251, 866}, {0x0850, "mn-Mong-CN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0C50, "mn-Mong-MN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Tibetan
    {0x0051, "bo", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0451, "bo-CN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Welsh
    {0x0052, "cy", 1252, 850}, {0x0452, "cy-GB", 1252, 850},
    // Khmer, Lao, Burmese
    {0x0053, "km", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0453, "km-KH", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0054, "lo", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0454, "lo-LA", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0055, "my", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0455, "my-MM", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Galician
    {0x0056, "gl", 1252, 850}, {0x0456, "gl-ES", 1252, 850},
    // Konkani
    {0x0057, "kok", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0457, "kok-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Sindhi
    {0x0059, "sd", 1256, 720}, {0x7C59, "sd-Arab", 1256, 720}, {0x0859, "sd-Arab-PK", 1256, 720},
    // Syriac, Sinhala, Cherokee
    {0x005A, "syr", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x045A, "syr-SY", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x005B, "si", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x045B, "si-LK", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x005C, "chr", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x7C5C, "chr-Cher", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x045C, "chr-Cher-US", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Inuktitut
    {0x005D, "iu", 1252, 437}, {0x785D, "iu-Cans", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x7C5D, "iu-Latn", 1252, 437},
    {0x045D, "iu-Cans-CA", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x085D, "iu-Latn-CA", 1252, 437},
    // Amharic
    {0x005E, "am", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x045E, "am-ET", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Tamazight
    {0x005F, "tzm", 1252, 850}, {0x785F, "tzm-Tfng", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x7C5F, "tzm-Latn", 1252, 850},
    {0x085F, "tzm-Latn-DZ", 1252, 850}, {0x105F, "tzm-Tfng-MA", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Kashmiri
    {0x0060, "ks", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0460, "ks-Arab", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Nepali
    {0x0061, "ne", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0461, "ne-NP", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0861, "ne-IN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Frisian
    {0x0062, "fy", 1252, 850}, {0x0462, "fy-NL", 1252, 850},
    // Pashto
    {0x0063, "ps", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0463, "ps-AF", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Filipino
    {0x0064, "fil", 1252, 437}, {0x0464, "fil-PH", 1252, 437},
    // Divehi
    {0x0065, "dv", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0465, "dv-MV", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Fulah
    {0x0067, "ff", 1252, 850}, {0x7C67, "ff-Latn", 1252, 850},
    {0x0467, "ff-Latn-NG", 1252, 437}, {0x0867, "ff-Latn-SN", 1252, 850},
    // Hausa
    {0x0068, "ha", 1252, 437}, {0x7C68, "ha-Latn", 1252, 437}, {0x0468, "ha-Latn-NG", 1252, 437},
    // Yoruba
    {0x006A, "yo", 1252, 437}, {0x046A, "yo-NG", 1252, 437},
    // Quechua
    {0x006B, "quz", 1252, 850},
    {0x046B, "quz-BO", 1252, 850}, {0x086B, "quz-EC", 1252, 850}, {0x0C6B, "quz-PE", 1252, 850},
    // Sesotho sa Leboa
    {0x006C, "nso", 1252, 850}, {0x046C, "nso-ZA", 1252, 850},
    // Bashkir
    {0x006D, "ba", 1251, 866}, {0x046D, "ba-RU", 1251, 866},
    // Luxembourgish
    {0x006E, "lb", 1252, 850}, {0x046E, "lb-LU", 1252, 850},
    // Greenlandic
    {0x006F, "kl", 1252, 850}, {0x046F, "kl-GL", 1252, 850},
    // Igbo
    {0x0070, "ig", 1252, 437}, {0x0470, "ig-NG", 1252, 437},
    // Oromo, Tigrinya
    {0x0072, "om", 1252, 850}, {0x0472, "om-ET", 1252, 850},
    {0x0073, "ti", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0473, "ti-ET", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0873, "ti-ER", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Guarani, Hawaiian
    {0x0074, "gn", 1252, 850}, {0x0474, "gn-PY", 1252, 850},
    {0x0075, "haw", 1252, 437}, {0x0475, "haw-US", 1252, 437},
    // Latin, Somali
    {0x0076, "la", 1252, 850}, {0x0476, "la-001", 1252, 850},
    {0x0077, "so", 1252, 850}, {0x0477, "so-SO", 1252, 850},
    // Yi
    {0x0078, "ii", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0478, "ii-CN", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Mapudungun, Mohawk, Breton
    {0x007A, "arn", 1252, 850}, {0x047A, "arn-CL", 1252, 850},
    {0x007C, "moh", 1252, 850}, {0x047C, "moh-CA", 1252, 850},
    {0x007E, "br", 1252, 850}, {0x047E, "br-FR", 1252, 850},
    // Uyghur
    {0x0080, "ug", 1256, 720}, {0x0480, "ug-CN", 1256, 720},
    // Maori
    {0x0081, "mi", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x0481, "mi-NZ", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    // Occitan, Corsican, Alsatian
    {0x0082, "oc", 1252, 850}, {0x0482, "oc-FR", 1252, 850},
    {0x0083, "co", 1252, 850}, {0x0483, "co-FR", 1252, 850},
    {0x0084, "gsw", 1252, 850}, {0x0484, "gsw-FR", 1252, 850},
    // Sakha
    {0x0085, "sah", 1251, 866}, {0x0485, "sah-RU", 1251, 866},
    // K'iche'
    {0x0086, "quc", 1252, 850}, {0x7C86, "quc-Latn", 1252, 850}, {0x0486, "quc-Latn-GT", 1252, 850},
    // Kinyarwanda, Wolof
    {0x0087, "rw", 1252, 437}, {0x0487, "rw-RW", 1252, 437},
    {0x0088, "wo", 1252, 850}, {0x0488, "wo-SN", 1252, 850},
    // Dari
    {0x008C, "prs", 1256, 720}, {0x048C, "prs-AF", 1256, 720},
    // Scottish Gaelic
    {0x0091, "gd", 1252, 850}, {0x0491, "gd-GB", 1252, 850},
    // Central Kurdish
    {0x0092, "ku", kUnicodeOnlyAnsi, kUnicodeOnlyOem}, {0x7C92, "ku-Arab", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
    {0x0492, "ku-Arab-IQ", kUnicodeOnlyAnsi, kUnicodeOnlyOem},
};
// clang-format on

constexpr std::size_t kLocaleCount = std::size(kLocales);

// Turns the table from reading order into lookup order. kLocales is grouped by primary language,
// so 0x0401 (ar-SA) is written before 0x0002 (bg) and a binary search over it would miss entries.
// Working on a copy leaves the readable table as it is. Sorting in a constant expression needs the
// constexpr algorithms of C++20.
constexpr std::array<LocaleInfo, kLocaleCount> SortedLocales() {
  // The array takes its length from kLocaleCount, which is computed from kLocales, so a row added
  // to or removed from the table resizes it without another edit.
  std::array<LocaleInfo, kLocaleCount> sorted{};
  // Source and destination have the same length, so the copy overwrites every value-initialised
  // slot and no blank entry is left to be sorted in among the real ones.
  std::copy(std::begin(kLocales), std::end(kLocales), sorted.begin());
  // The order is ascending by identifier alone, and the comparison in Lookup must stay the same as
  // this one. The invariant locale, 0x007F, stands first in the source table but ends up between
  // 0x007E (br) and 0x0080 (ug). std::sort does not keep equal elements in their written order,
  // which has no effect here because equal identifiers are rejected below.
  std::sort(sorted.begin(), sorted.end(), [](const LocaleInfo& a, const LocaleInfo& b) { return a.langid < b.langid; });
  // The result runs from 0x0001 (ar) up to 0x7C92 (ku-Arab); identifiers above that last one make
  // the search in Lookup run to the end.
  return sorted;
}

// Being constexpr, the sorted copy is a constant that exists before any dynamic initialisation
// runs, so a lookup made from another file's static initialiser already finds it complete. It is
// never written afterwards, so threads can search it at the same time without a lock.
constexpr std::array<LocaleInfo, kLocaleCount> kSortedLocales = SortedLocales();

// Compares neighbours only, which is enough because equal identifiers stand side by side once the
// array is sorted. Given an unsorted array it could miss a pair, so it has to be called with the
// result of SortedLocales and not with kLocales in its written order.
constexpr bool HasDuplicate(const std::array<LocaleInfo, kLocaleCount>& sorted) {
  // Starting at 1 keeps the index i - 1 valid, and an array of one entry skips the loop and counts
  // as free of duplicates.
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    // Only the identifier has to be unique. Many rows share their code pages, such as ar-SA and
    // ar-IQ with 1256 and 720, and a name that stood twice would not be noticed here.
    if (sorted[i - 1].langid == sorted[i].langid) return true;
  }
  // Getting here means that each identifier is strictly greater than the one before it, so a
  // search can match one row at most.
  return false;
}
// Without this check a repeated identifier would compile, and Lookup would return whichever of the
// two rows was sorted first while the other could never be reached. Adding a second row for
// 0x0409, for example, stops the build here. The message does not say which identifier is
// repeated, so look at the rows added last.
static_assert(!HasDuplicate(kSortedLocales), "a language identifier stands twice in the locale table");

// Identifiers that stand for "the default locale" rather than one language.
constexpr std::uint16_t kLangNeutral = 0x0000;      // LANG_NEUTRAL, SUBLANG_NEUTRAL
// A language identifier keeps the primary language in its low 10 bits and the sublanguage in the 6
// bits above. 0x0400 is therefore primary language 0 with sublanguage 1, which names no language
// at all.
constexpr std::uint16_t kUserDefault = 0x0400;      // LANG_USER_DEFAULT
// Primary language 0 with sublanguage 2. It is treated just like the user default, as Find maps
// both to the same identifier.
constexpr std::uint16_t kSystemDefault = 0x0800;    // LANG_SYSTEM_DEFAULT
// Primary language 0 with sublanguage 3.
constexpr std::uint16_t kCustomDefault = 0x0C00;    // LOCALE_CUSTOM_DEFAULT
// Primary language 0 with sublanguage 5. Sublanguage 4, the value 0x1000, is not among these
// constants and has no row in the table either, so Find returns nothing for it.
constexpr std::uint16_t kCustomUiDefault = 0x1400;  // LOCALE_CUSTOM_UI_DEFAULT

// Tells Find which identifiers to replace before it searches. None of the five has a row in the
// table, so without this step they would all be reported as unknown. The invariant locale, 0x007F,
// is not an alias: it has a row of its own with code pages 1252 and 437.
bool IsDefaultLocaleAlias(std::uint16_t langid) {
  // The whole 16-bit value is compared, not just the primary language bits, so another identifier
  // with primary language 0 is not taken for a default.
  return langid == kLangNeutral || langid == kUserDefault || langid == kSystemDefault || langid == kCustomDefault ||
         langid == kCustomUiDefault;
}

// Binary search for an exact identifier. The pointer leads into the constant array and stays valid
// for the whole run; null means there is no such row. Aliases are not resolved here, so Find has
// to do that first. There is also no fallback to the primary language: 0x5009 has no row and gives
// null, although 0x0009 (en) exists.
const LocaleInfo* Lookup(std::uint16_t langid) {
  // Finds the first row whose identifier is not less than the one wanted. lower_bound passes the
  // table element first and the searched value second, which is why the two lambda parameters
  // differ in type and cannot change places. For 0x0409 it passes over 0x0408 (el-GR) and stops at
  // en-US.
  const auto it = std::lower_bound(kSortedLocales.begin(), kSortedLocales.end(), langid,
                                   [](const LocaleInfo& entry, std::uint16_t id) { return entry.langid < id; });
  // A miss shows in two ways. 0xFFFF is greater than every row, so the search ends at end(), which
  // must be tested first because it cannot be dereferenced. 0x0466 is absent from the middle of
  // the table, so the search stops at the next larger row, 0x0467 (ff-Latn-NG), and only the
  // comparison of identifiers keeps that wrong locale from being returned.
  if (it == kSortedLocales.end() || it->langid != langid) return nullptr;
  // Dereferencing and taking the address turns the iterator into a plain pointer, since a
  // std::array iterator need not be one.
  return &*it;
}

}  // namespace

// The single way into the table: both text functions below go through it, so they agree on which
// identifiers are known and on how aliases are resolved.
std::optional<LocaleInfo> LocaleTable::Find(std::uint16_t langid) {
  // For an alias, the langid in the returned entry is that of the process default and not the
  // value the caller passed. The replacement is made once, before the search, so
  // kProcessDefaultLangId needs a row of its own in the table; otherwise all five aliases would
  // yield nothing.
  if (IsDefaultLocaleAlias(langid)) langid = kProcessDefaultLangId;
  // The row is copied into the optional, so the caller gets a LocaleInfo of its own and no pointer
  // into the table leaves this file.
  if (const LocaleInfo* entry = Lookup(langid)) return *entry;
  // An identifier that is well formed but not listed ends here too, so an empty result means "not
  // in this table" and does not prove the value malformed.
  return std::nullopt;
}

// Gives the number as plain decimal digits without padding: 0x0409 (en-US) becomes "1252" and
// 0x0411 (ja-JP) becomes "932".
std::optional<std::string> LocaleTable::DefaultAnsiCodePageText(std::uint16_t langid) {
  // Going through Find rather than Lookup makes the default aliases work here, so 0x0400 gives the
  // same text as the process default language.
  const auto info = Find(langid);
  // An unknown identifier gives no text at all, which keeps it apart from a known locale without
  // an ANSI code page, whose text is "0".
  if (!info) return std::nullopt;
  return std::to_string(info->ansiCodePage);
}

// The OEM page cannot be derived from the ANSI one, which is why the table stores both: en-US and
// en-GB share ANSI 1252, but this returns "437" for the first and "850" for the second.
std::optional<std::string> LocaleTable::DefaultOemCodePageText(std::uint16_t langid) {
  // Searches again on its own; nothing is kept from an earlier ANSI query, so the two functions
  // can be called in any order or singly.
  const auto info = Find(langid);
  // Fails for exactly the same identifiers as the ANSI function, so a caller that got one text for
  // an identifier will also get the other.
  if (!info) return std::nullopt;
  // For a Unicode-only locale such as 0x0437 (ka-GE) this is "1", so a test for "0" recognises
  // such locales only in the ANSI text.
  return std::to_string(info->oemCodePage);
}

}  // namespace platform
