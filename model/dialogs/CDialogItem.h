// The record of one dialog resource: its template as read, the order in
// which its controls appear in the markup, and the label pieces of that
// markup. Forward conversion makes the pieces (ParseDialog); backward
// conversion rebuilds the template from the record with the translated texts.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markup/CLabelPiece.h"
#include "markup/CLabelSplitter.h"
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
  /// hotkey markers and escapes become inline tags, except that in the
  /// dialog title and in labels whose `styleAttribute` names SS_NOPREFIX an
  /// "&" stays text (and "&&" stays doubled there).
  void SplitDialogLabel(const std::u16string& text, std::string_view styleAttribute, bool dialogTitle);

  /// Sorts `list` from position `from` on by template index, ascending.
  static void SortByTemplateIndex(std::vector<DialogControl>& list, std::size_t from = 0);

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

 private:
  using IndexList = std::vector<std::size_t>;
  /// How an items part ended: closed as usual, emptied of its "<items>" tag,
  /// or removed with its owner's start tag because nothing was made at all.
  enum class ItemsEnd { Closed = 0, NoItems = 1, Nothing = 2 };

  void OrderControls(CDialogTemplateReader& reader, std::uint16_t controlCount);
  std::vector<IndexList> Partition(const IndexList& sortedByPosition) const;
  void EmitControls(const IndexList& list, bool includeFirst);
  void EmitControl(const DialogControl& control);
  ItemsEnd FinishItems(std::u16string_view groupName);
  void AppendCaption(const std::u16string& text, std::string_view styleAttribute, bool dialogTitle);

  // Working state of one ParseDialog.
  std::vector<DialogControl> read_;      // every control, in template order
  std::vector<IndexList> groupIndexes_;  // the group lists, as indexes into read_
};

}  // namespace model
