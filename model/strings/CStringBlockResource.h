// The model of one string table block: the strings of sixteen consecutive
// string identifiers, each non-empty one held as its label pieces in markup
// order. Built by CStringBlockCommand, sent by the output visitor, loaded
// from a translated document and rebuilt by the update visitor.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/CResource.h"

namespace model {

class CStringBlockResource : public CResource {
 public:
  /// One non-empty string: "<string id=...>", its text pieces, "</string>".
  struct Entry {
    std::int32_t id = 0;  // the string identifier
    markup::LabelPieceList pieces;
  };

  ResourceKind Kind() const override { return ResourceKind::StringTable; }
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  /// Takes this block's strings from the front of the translated pieces:
  /// the entries after "<stringtable>" whose identifiers lie in the block,
  /// which are removed from `pieces` (the group tags stay).
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;
  /// Each entry takes the pieces of the translated block's entry at the same
  /// position; entries the translation lacks keep their own.
  void CopyTranslation(CResource& translated) override;
  /// The same, moving the pieces out of the translated block: a copy of a
  /// shared piece and the release of the original are two atomic writes.
  void TakeTranslation(CResource& translated) override;

  /// The block number b: the identifier text read as a decimal integer the
  /// way the C run-time reads it (leading digits; 0 for a named block).
  std::int32_t BlockNumber() const;
  /// The first string identifier of the block, (b − 1) × 16; a named block
  /// starts at −16.
  std::int32_t FirstStringId() const { return BlockNumber() * 16 - 16; }
  /// The last string identifier of the block, b × 16 − 1.
  std::int32_t LastStringId() const { return FirstStringId() + 15; }

  /// The identifier of the string whose pieces these are: the number between
  /// the first two double quotes of the first tag that is not inline (0 when
  /// there is none).
  static std::int32_t EntryId(const markup::LabelPieceList& pieces);
  /// `text` read like the C run-time's atoi (white space, sign, leading
  /// digits), clamped so that identifier arithmetic cannot overflow.
  static std::int32_t LeadingNumber(std::string_view text);

  /// Keeps the block's data, checked by the reader, to make the entries
  /// from when they are first needed (EnsureEntries). The writer reads its
  /// source models so: a block's pieces then exist only while it is
  /// verified and copied, not for the whole binary at once.
  void DeferEntries(std::vector<std::uint8_t> data);
  /// Makes the entries from the kept data unless they are made.
  void EnsureEntries();
  /// Makes at least the tag pieces of the entries from the kept data: all
  /// a visit that only compares tags needs. The text pieces are made when
  /// the entries are needed whole (EnsureEntries).
  void EnsureTags();
  /// Lets the pieces of a block whose entries are made on demand go (the
  /// identifiers stay); they are made again when needed. Nothing happens to
  /// a block read whole.
  void ReleaseEntries();

  /// The non-empty strings in block order. Of a block whose entries are
  /// made on demand, empty until EnsureEntries.
  std::vector<Entry> entries;

 private:
  void AdoptTranslation(CResource& translated, bool take);
  enum class EntryState : std::uint8_t { Made, Deferred, TagsOnly, Released };
  EntryState state_ = EntryState::Made;
  std::vector<std::uint8_t> data_;  ///< kept while the state is not Made
};

}  // namespace model
