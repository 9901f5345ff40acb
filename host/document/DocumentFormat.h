// The vocabulary of the .vqd file, shared by its writer and its reader (see
// docs/document-format.md for the format as users see it).
#pragma once

#include <string_view>

namespace host::format {

/// The namespace of every element of the document.
inline constexpr std::string_view kNamespace = "urn:quorvane:document:1";

inline constexpr std::string_view kDocumentElement = "document";
inline constexpr std::string_view kTagElement = "tag";
inline constexpr std::string_view kTextElement = "text";
inline constexpr std::string_view kSegmentElement = "segment";
inline constexpr std::string_view kSourceElement = "source";
inline constexpr std::string_view kTargetElement = "target";
/// One UTF-16 unit that XML cannot carry: <c u="001B"/>, four hex digits.
inline constexpr std::string_view kUnitElement = "c";

inline constexpr std::string_view kSourceAttribute = "source";
inline constexpr std::string_view kTargetLanguageAttribute = "target-language";
inline constexpr std::string_view kSourceLanguageAttribute = "source-language";
inline constexpr std::string_view kKindAttribute = "kind";
inline constexpr std::string_view kNameAttribute = "name";
inline constexpr std::string_view kUnitAttribute = "u";
/// On <segment>, optional: "yes" when its target needs a translator's review.
inline constexpr std::string_view kReviewAttribute = "review";
inline constexpr std::string_view kReviewYes = "yes";
/// Attribute values that XML cannot carry are written twice: readable, with
/// U+FFFD in place of what it cannot carry, and exact, as the UTF-16 units
/// in hex ("0041 0001") in the attribute of this suffix, which wins on reading.
inline constexpr std::string_view kUnitsSuffix = "-utf16";

}  // namespace host::format
