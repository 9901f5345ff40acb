// The host's bilingual document in memory: the parser's markup events in
// order, with the translatable runs of label text gathered into segments
// that carry the source pieces and, once translated, the target pieces.
// The recorder builds it from events, the reader from a .vqd file; the
// writer saves it and the streamer plays it into a writer's event sink.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

/// The four tag forms of the markup, from the tag's flags: start (IsStartTag
/// 1), end (IsEndTag 1), inline (IsInline 1) and stand-alone (all 0).
enum class DocumentTagKind { kStart, kEnd, kStandalone, kInline };

/// One tag event: its form, its bare name and its complete text.
struct DocumentTag {
  DocumentTagKind kind = DocumentTagKind::kStandalone;
  std::u16string name;
  std::u16string text;
  bool operator==(const DocumentTag&) const = default;
};

/// One text event: label text or layout white space.
struct DocumentText {
  std::u16string text;
  bool operator==(const DocumentText&) const = default;
};

/// What a segment holds: text and inline tags.
using SegmentPiece = std::variant<DocumentText, DocumentTag>;
using SegmentPieces = std::vector<SegmentPiece>;

/// One translatable run of label text. No target means "not translated
/// yet"; an empty target is a translation to nothing.
struct DocumentSegment {
  SegmentPieces source;
  std::optional<SegmentPieces> target;
  /// The target was carried over from a source text that has changed since
  /// and waits for a translator's look (written as review="yes").
  bool review = false;
  bool operator==(const DocumentSegment&) const = default;
};

using DocumentEvent = std::variant<DocumentTag, DocumentText, DocumentSegment>;

class CBilingualDocument {
 public:
  /// The source binary's path as the parser was given it.
  std::u16string sourcePath;
  /// The language (LCID) the document is to be translated into, when known.
  std::optional<std::int32_t> targetLanguage;
  std::vector<DocumentEvent> events;
  /// The one language (LCID) of the binary's resources the document holds,
  /// beside those under the neutral language; none when it holds them all.
  std::optional<std::int32_t> sourceLanguage = std::nullopt;

  /// Counts of the segments, and of those that have a target.
  std::size_t SegmentCount() const;
  std::size_t TranslatedSegmentCount() const;

  bool operator==(const CBilingualDocument&) const = default;
};

/// The kind's word in the document format ("start", "end", "standalone",
/// "inline").
const char* TagKindName(DocumentTagKind kind);
/// The kind a word names; nothing for any other word.
std::optional<DocumentTagKind> TagKindFromName(std::string_view name);

}  // namespace host
