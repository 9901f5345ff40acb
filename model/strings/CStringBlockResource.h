// The model of one string table block: the strings of sixteen consecutive
// string identifiers, each non-empty one held as its label pieces in markup
// order. Built by CStringBlockCommand, sent by the output visitor, rebuilt
// by the update visitor.
#pragma once

#include <cstdint>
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
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;

  /// The block number b: the identifier text read as a decimal integer the
  /// way the C run-time reads it (leading digits; 0 for a named block).
  std::int32_t BlockNumber() const;
  /// The first string identifier of the block, (b − 1) × 16; a named block
  /// starts at −16.
  std::int32_t FirstStringId() const { return BlockNumber() * 16 - 16; }

  /// The non-empty strings in block order.
  std::vector<Entry> entries;
};

}  // namespace model
