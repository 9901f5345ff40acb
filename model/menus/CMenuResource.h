// The model of one menu template, standard or extended: the header words as
// read, and one record per entry, each with the label pieces the markup
// sends and the binary fields the rebuild writes back as read.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "labels/CLabelSplitter.h"
#include "model/CResource.h"
#include "model/menus/CMenuItem.h"

namespace model {

class CMenuResource : public CResource {
 public:
  ResourceKind Kind() const override { return ResourceKind::Menu; }
  int Accept(CResourceVisitor& visitor) override;
  /// "<menus>" and "</menus>".
  std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const override;
  std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const override;
  /// Takes this menu's pieces from the front of `pieces` (after the first
  /// "<menus>" start tag, which stays for the next menu) into a flat record
  /// list: the opening record, then one record per entry, separator and
  /// closing "</menu>", in document order. The pieces taken are removed.
  void LoadFromMarkup(markup::LabelPieceList& pieces) override;
  /// Gives every record of this model menu, depth first, the pieces of the
  /// matching record of `translated` (a menu filled by LoadFromMarkup),
  /// prepared for joining into the binary text; in write mode only the first
  /// hotkey marker of a label is kept. Hotkey and shortcut problems add
  /// "Alert:" messages to the conversion message list.
  void CopyTranslation(CResource& translated) override;

  /// The menu header, read during enumeration. An extended menu has
  /// version 1, a header offset and a help identifier; a standard one has
  /// version 0 and a header size. Any other first word is kept in `version`:
  /// such a menu is read as a standard one and not rebuilt.
  std::uint16_t version = 0;
  std::uint16_t headerOffset = 0;
  std::uint32_t helpId = 0;
  std::uint16_t headerSize = 0;

  bool IsExtended() const { return version == kExtendedMenuVersion; }
  bool IsStandard() const { return version == kStandardMenuVersion; }
  static constexpr std::uint16_t kStandardMenuVersion = 0;
  static constexpr std::uint16_t kExtendedMenuVersion = 1;
  /// The template as read, kept only for a menu of neither form: nothing
  /// can rebuild it, so it is written back from these bytes.
  std::vector<std::uint8_t> sourceData;

  /// The opening record (its only piece is the menu start tag), then one
  /// record per top-level entry with its subtree.
  std::vector<CMenuItem> records;
  /// The label splitter all records of this menu share.
  std::shared_ptr<markup::CLabelSplitter> splitter;
  /// Shortcut texts and their descriptions, for duplicate detection when a
  /// translation comes back.
  std::map<std::u16string, std::u16string> shortcutTable;
  /// The menu's identifier as the translated markup writes it, for messages.
  std::u16string menuIdText;
};

}  // namespace model
