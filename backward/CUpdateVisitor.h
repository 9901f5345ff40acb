// The update visitor turns each resource model, with the translated label
// pieces it has taken over, back into its binary format and writes it into
// the update file under the target language. What the kinds share is here:
// the context of the label being rebuilt (for messages), the joining of
// label pieces and the check of empty and over-long texts.
#pragma once

#include <cstdint>
#include <string>

#include "backward/IResourceWriteTarget.h"
#include "labels/CLabelPiece.h"
#include "model/CResourceBuffer.h"
#include "model/CResourceVisitor.h"

namespace backward {

class CUpdateVisitor : public model::CResourceVisitor {
 public:
  explicit CUpdateVisitor(IResourceWriteTarget& target) : target_(target) {}

  // One rebuild per kind, each in the file named after its visit; each
  // returns the result of the resource write (0, or 1 on failure).
  int VisitVersionInfo(model::CVersionInfoResource& resource) override;
  int VisitDlgInit(model::CDlgInitResource& resource) override;
  int VisitDialog(model::CDialogResource& resource) override;
  int VisitMenu(model::CMenuResource& resource) override;
  int VisitStringBlock(model::CStringBlockResource& resource) override;

  /// The text of one label: text pieces as they are, inline tags (escapes
  /// become control characters in string mode), a tab for "<shortcut>".
  /// Sets the control context.
  std::u16string JoinLabelPieces(const markup::LabelPieceList& pieces, bool stringMode);
  /// Checks an empty or over-long text, as the conversion mode says: raises
  /// CVerificationException, records an alert, or cuts the text (preview).
  int VerifyTranslatedTextLen(std::u16string& text, std::size_t maximum, bool emptyIsAlert, bool popup);
  /// The number of the first start or end tag of `pieces`; sets the
  /// resource tag name and id.
  std::int32_t FirstResourceIdOfPieces(const markup::LabelPieceList& pieces);
  /// The decimal number between the first two double quotes of `tagText`.
  static std::int32_t QuotedNumber(const std::u16string& tagText);

  /// Writes the buffer as resource `type`/`name` under `language`.
  int WriteResource(std::uint16_t type, const std::string& name, const model::CResourceBuffer& buffer,
                    std::uint16_t language);

  /// Empties the context at the start of every visit.
  void ResetContext();

  std::u16string updateFilePath;
  // The names the messages of VerifyTranslatedTextLen give, of the tags
  // FirstResourceIdOfPieces and JoinLabelPieces came upon last.
  std::string resourceTagName;
  std::string resourceId;
  std::string controlTagName;
  std::string controlId;
  bool separatorFlag = false;

 private:
  IResourceWriteTarget& target_;
};

}  // namespace backward
