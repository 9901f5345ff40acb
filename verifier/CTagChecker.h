// The checks of a translated document's tags: whether they come in an order
// the markup allows, whether every start tag has its end tag and the
// resource groups come once and in order, and whether the target lost or
// gained tags against the source (keyed by the resource and item they stand
// in, so that one moved tag is one finding, not a cascade).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "labels/CLabelPiece.h"
#include "labels/CMarkupStructureRules.h"
#include "verifier/CFindingReporter.h"

namespace verifier {

using TagList = std::vector<const markup::CTagLabelPiece*>;

/// How often each start tag text occurs in a list of pieces; the keys are
/// the texts of the pieces counted, valid while those pieces live.
using TagCounts = std::unordered_map<std::u16string_view, std::size_t>;
TagCounts CountStartTags(const markup::LabelPieceList& pieces);

/// How many occurrences of a tag text the source allows before a further
/// one is a duplicate: as many as the source has, and at least one. A
/// binary may hold one resource under two languages.
std::size_t AllowedOccurrences(const TagCounts* source, const std::u16string& text);

/// The start and end tags among `pieces`, in order.
TagList StartAndEndTags(const markup::LabelPieceList& pieces);

class CTagChecker {
 public:
  /// `sourceCounts`, when given, are the start tags of the source side.
  explicit CTagChecker(CFindingReporter& reporter, const TagCounts* sourceCounts = nullptr)
      : reporter_(reporter), sourceCounts_(sourceCounts) {}

  /// The order of the start and end tags of `pieces`; true when it failed.
  bool CheckTagOrder(const markup::LabelPieceList& pieces);
  /// Every start tag closed, groups once each and in order; true when it failed.
  bool CheckTagBalance(const markup::LabelPieceList& pieces);
  /// The tags of `source` against those of `target`; findings whose level
  /// is not fixed get `level`; the replaced messages and the deletions
  /// before any match go on `anchor` (the first target tag when null).
  /// True when it sent a finding other than a shortcut-segment one.
  bool Compare(const TagList& source, const TagList& target, const markup::CTagLabelPiece* anchor, int level);
  /// The order of `actual` against `expected`, shortcut tags passed over;
  /// true when it sent anything.
  bool CheckOrder(const TagList& expected, const TagList& actual, int level);

 private:
  bool CanFollow(const std::string& key, const std::string& previousKey) const;
  bool StartTagStep(const markup::CTagLabelPiece& tag, const markup::CTagLabelPiece& firstTag);
  bool EnterGroup(const markup::CTagLabelPiece& tag, const markup::CTagLabelPiece& firstTag);
  bool EndTagStep(const markup::CTagLabelPiece& tag);
  void Send(const std::u16string& text, int level, int number, const markup::CLabelPiece& at);

  CFindingReporter& reporter_;
  const TagCounts* sourceCounts_;
  markup::CMarkupStructureRules rules_;
  bool failed_ = false;
  TagList open_;
  std::vector<int> groupsSeen_;  // the most recent last
  int currentGroup_ = 0;
};

/// Whether a tag carries an id attribute (" id=" after its first character).
bool HasIdAttribute(const markup::CTagLabelPiece& tag);

}  // namespace verifier
