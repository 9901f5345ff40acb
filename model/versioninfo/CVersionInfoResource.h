// The model of one version information resource: the version image as read
// and the translatable values as fields of label pieces.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/CResource.h"
#include "model/versioninfo/VersionImage.h"

namespace model {

/// One translatable value: its key and its pieces (start tag "<key>", the
/// value's pieces, end tag "</key>").
struct VersionField {
  std::string key;
  markup::LabelPieceList pieces;
};

/// The inline pieces that stand for the line breaks of a value. They are
/// the reverse of the usual escapes; the rebuild maps them back the same way,
/// so the source characters return unchanged.
inline constexpr const char16_t* kVersionCarriageReturnPiece = u"\\n";
inline constexpr const char16_t* kVersionLineFeedPiece = u"\\r";

class CVersionInfoResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::VersionInfo; }
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;

  VersionImage image;
  /// Normalised key → value of every String entry; the first entry of a key
  /// wins, as it is the one the rebuild patches.
  std::map<std::u16string, std::u16string> valueTable;
  /// The non-empty translatable values, in the order comments, legal
  /// copyright, product version, product name, legal trademarks.
  std::vector<VersionField> fields;
  /// Cleared by the command when it built no field: nothing to translate.
  bool hasTranslatableFields = true;
};

}  // namespace model
