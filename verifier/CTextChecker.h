// The checks inside labels of a translated document: empty and over-long
// texts by resource kind, duplicated and dangling hotkeys, duplicated
// shortcuts, resource start tags that occur twice in a group, the inline
// tags of each label against the source's, and combo boxes whose items are
// translated only in part.
#pragma once

#include "labels/CLabelPiece.h"
#include "verifier/CFindingReporter.h"
#include "verifier/CTagChecker.h"

namespace verifier {

class CTextChecker {
 public:
  /// `sourceCounts`, when given, are the start tags of the source side.
  explicit CTextChecker(CFindingReporter& reporter, const TagCounts* sourceCounts = nullptr)
      : reporter_(reporter), sourceCounts_(sourceCounts), tags_(reporter) {}

  /// The text checks of the target list, group by group; true when one failed.
  bool CheckTexts(const markup::LabelPieceList& target);
  /// The inline tags of each label of `target` against the same label of
  /// `source`; true when a label failed.
  bool CompareInlineTags(const markup::LabelPieceList& source, const markup::LabelPieceList& target);
  /// Notes each combo box of `target` whose items are translated in part.
  void CheckComboBoxes(const markup::LabelPieceList& target);

 private:
  using Pieces = std::vector<const markup::CLabelPiece*>;

  bool ExamineGroup(int group, const Pieces& pieces);
  bool ExamineLabels(const Pieces& pieces, int group);
  void CheckHotkeys(const Pieces& pieces);
  void CheckShortcuts(const Pieces& pieces);
  bool CheckDuplicates(const TagList& tags);
  bool Measure(const markup::CTagLabelPiece& start, const Pieces& label, std::size_t limit, int emptyLevel);
  bool CompareLabel(const TagList& source, const TagList& target, const markup::CTagLabelPiece* anchor);

  CFindingReporter& reporter_;
  const TagCounts* sourceCounts_;
  CTagChecker tags_;
};

}  // namespace verifier
