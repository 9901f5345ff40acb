// The model of one version information resource: the version image as read
// and the translatable values as fields of label pieces. Built by
// CVersionInfoCommand, sent by the output visitor, loaded from a translated
// document and rebuilt by the update visitor (through CVersionInfoWriter).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/CResource.h"
#include "model/versioninfo/VersionImage.h"

namespace model {

/// One translatable value: its key and its pieces (start tag "<key>", the
/// value's pieces, end tag "</key>"). Fields loaded from markup have no key.
struct VersionField {
  std::string key;
  markup::LabelPieceList pieces;
};

/// The inline pieces that stand for the line breaks of a value. They are
/// the reverse of the usual escapes; the rebuild maps them back the same way,
/// so the source characters return unchanged.
inline constexpr const char16_t* kVersionCarriageReturnPiece = u"\\n";
inline constexpr const char16_t* kVersionLineFeedPiece = u"\\r";

/// The keys of the translatable values, in the order their fields stand in
/// the markup.
inline constexpr const char* kVersionFieldKeys[] = {"comments", "legalcopyright", "productversion", "productname",
                                                    "legaltrademarks"};

class CVersionInfoResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::VersionInfo; }
  int Accept(CResourceVisitor& visitor) override;
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  /// Takes the fields after the first "<versioninfo>" of `pieces`, up to the
  /// end tag containing "versioninfo", and removes the pieces of the complete
  /// fields from the list (the group tags stay). Without that end tag nothing
  /// is removed.
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;
  /// Each field takes the pieces of the translated field at the same
  /// position; fields the translation lacks keep their own.
  void CopyTranslation(CResource& translated) override;

  /// Whether `key` is one of the five translatable keys.
  static bool IsFieldKey(std::string_view key);

  VersionImage image;
  /// Normalised key → value of every String entry; the first entry of a key
  /// wins, as it is the one the rebuild patches.
  std::map<std::u16string, std::u16string> valueTable;
  /// The non-empty translatable values, in the order comments, legal
  /// copyright, product version, product name, legal trademarks.
  std::vector<VersionField> fields;
  /// Cleared by the command when it built no field: nothing to translate.
  bool hasTranslatableFields = true;
  /// Normalised key → translated value, filled by the rebuild.
  std::map<std::u16string, std::u16string> translatedValues;
};

}  // namespace model
