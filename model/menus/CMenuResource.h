// The model of one menu template, standard or extended.
#pragma once

#include "model/CResource.h"

namespace model {

class CMenuResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::Menu; }
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;

  /// The menu header, read during enumeration. An extended menu has
  /// version 1, a header offset and a help identifier; a standard one has
  /// version 0 and a header size.
  std::uint16_t version = 0;
  std::uint16_t headerOffset = 0;
  std::uint32_t helpId = 0;
  std::uint16_t headerSize = 0;

  bool IsExtended() const { return version == kExtendedMenuVersion; }
  static constexpr std::uint16_t kExtendedMenuVersion = 1;
};

}  // namespace model
