// The record of one dialog resource: its template as read, the order in
// which its controls appear in the markup, and the label pieces of that
// markup. Forward conversion makes the pieces (ParseDialog); backward
// conversion collects the translated texts from the pieces the record took
// over (CollectTranslatedTexts) and rebuilds the template with them, always in
// the extended form (ConstructDialogBuffer).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "labels/CLabelPiece.h"
#include "labels/CLabelSplitter.h"
#include "model/CResourceBuffer.h"
#include "model/dialogs/DialogTemplate.h"

namespace model {

class CDialogTemplateReader;

class CDialogItem {
 public:
  /// Labels longer than this are shown with their first characters only.
  static constexpr std::size_t kMaxLabelLength = 256;
  /// The most controls a template may hold. The markup order is made with
  /// quadratic sorts and a group box search, as the markup's definition
  /// gives it; templates beyond this size are refused as damaged rather
  /// than left to run for minutes (real dialogs hold a few hundred at most).
  static constexpr std::size_t kMaxControls = 1000;

  /// Reads the template in `data` and builds the dialog's label pieces;
  /// combo and list box items come from the process-wide dialog init
  /// registry, which must be filled before. A template that
  /// cannot be read raises frame::CParserException with the
  /// corrupted-document message (the detail goes to the trace).
  void ParseDialog(std::span<const std::uint8_t> data, std::string_view identifierText, std::uint16_t language);

  /// Appends the pieces of one label text, split with the dialog grammar:
  /// hotkey markers, escapes and a doubled "%" become inline tags, except
  /// that in the dialog title and in labels whose `styleAttribute` names
  /// SS_NOPREFIX an "&" stays text (and "&&" stays doubled there).
  void SplitDialogLabel(const std::u16string& text, std::string_view styleAttribute, bool dialogTitle);

  /// Sorts `list` from position `from` on by template index, ascending.
  static void SortByTemplateIndex(std::vector<DialogControl>& list, std::size_t from = 0);

  // Backward conversion.

  /// The longest text of a control or title, and of a combo-box or list-box
  /// item, that the translation may give.
  static constexpr std::size_t kMaxTranslatedLabel = 256;
  static constexpr std::size_t kMaxTranslatedItem = 32767;

  /// Rebuilds the template into `buffer` in the extended form, with the
  /// translated texts of `pieces` in place of the source titles (a skipped
  /// dialog keeps all its titles). Raises frame::CVerificationException on
  /// an empty or (in write mode) over-long text; puts the translated items
  /// of combo and list boxes into the dialog init registry.
  void ConstructDialogBuffer();
  /// Turns `pieces` back into label texts in markup order (translatedTexts)
  /// and item lists (the dialog init registry), undoing the changes the
  /// markup made to them; records hotkey alerts in the conversion messages.
  void CollectTranslatedTexts();
  /// Refuses an empty `text` (both modes) and, in write mode, one longer than
  /// `maximum`, with frame::CVerificationException; in preview mode an
  /// over-long text is cut to `maximum`.
  void VerifyTextLength(std::u16string& text, std::size_t maximum, const std::string& resourceTagName,
                        const std::string& resourceId, const std::string& controlTagName, const std::string& controlId);
  /// Append the template header and one control entry, in the extended form,
  /// to `buffer`.
  void WriteTemplateHeader(const DialogTemplateHeader& templateHeader);
  void WriteControlEntry(const DialogControl& control);

  std::string identifierText;  // trimmed; the dialog's id attribute
  std::uint16_t language = 0;
  DialogTemplateHeader header;
  /// The top-level controls (those in no group box), in template order.
  std::vector<DialogControl> controls;
  /// Every control visited while the markup was made, in that order; the
  /// rebuild pairs the translated texts with this list.
  std::vector<DialogControl> emission;
  /// The controls of each group box, the group box first; nested group
  /// boxes come before the lists that contain them.
  std::vector<std::vector<DialogControl>> groupLists;
  markup::LabelPieceList pieces;
  /// Filled by the text collection of backward conversion.
  std::vector<std::u16string> translatedTexts;
  /// Forward conversion made no markup for the dialog.
  bool skipped = false;
  /// Hotkeys seen while the translated texts are collected.
  std::map<char16_t, std::u16string> hotkeys;
  markup::CLabelSplitter splitter;
  /// Receives the rebuilt template.
  CResourceBuffer buffer;

 private:
  using IndexList = std::vector<std::size_t>;
  /// How an items part ended: closed as usual, emptied of its "<items>" tag,
  /// or removed with its owner's start tag because nothing was made at all.
  enum class ItemsEnd { Closed = 0, NoItems = 1, Nothing = 2 };

  void OrderControls(CDialogTemplateReader& reader, std::uint16_t controlCount);
  std::vector<IndexList> Partition(IndexList sortedByPosition) const;
  void EmitControls(const IndexList& list, bool includeFirst);
  void EmitControl(const DialogControl& control);
  ItemsEnd FinishItems(std::u16string_view groupName);
  void AppendCaption(std::u16string_view text, bool noPrefix, bool dialogTitle);
  /// SplitDialogLabel with the SS_NOPREFIX test made.
  void SplitLabelPieces(std::u16string_view text, bool noPrefix, bool dialogTitle);
  markup::LabelPiecePtr DialogStartTag() const;
  void ReleaseScratch();
  /// The translated title for a source title, or the source title itself
  /// when the translation is empty or is the source's shortened markup text.
  std::u16string TranslatedTitle(const std::u16string& source, std::size_t& next) const;

  // Working state of one ParseDialog.
  std::vector<DialogControl> read_;      // every control, in template order
  std::vector<IndexList> groupIndexes_;  // the group lists, as indexes into read_
  // One label after another is prepared and split in these.
  std::u16string prepared_;
  markup::TokenViewList tokens_;
};

}  // namespace model
