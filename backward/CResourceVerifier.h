// The tag structure verification that runs before anything is written back:
// the tags forward conversion emitted for the source model are rebuilt and
// walked in step with the tags of the translated markup. A structural
// difference stops the conversion; differences in the inline tags of one
// label are weighed by kind (numbered placeholders may move, special
// characters may come and go with an alert, other inline tags must stay as
// they were). Alerts and warnings go to the conversion message list.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "labels/CLabelPiece.h"
#include "model/CResource.h"

namespace backward {

/// An ordered list of tag pieces; text pieces never take part in the walk.
using TagPieceList = std::vector<std::shared_ptr<const markup::CTagLabelPiece>>;
/// Tags the walk looks at, held by the lists they come from.
using TagRefList = std::vector<const markup::CTagLabelPiece*>;

class CResourceVerifier {
 public:
  using ResourceList = std::vector<std::unique_ptr<model::CResource>>;

  /// How much a difference in one category of inline tags weighs; the
  /// values are the severity codes the messages are chosen by.
  enum InlineSeverity : int {
    kOtherInline = 1,          // "%s", "%d", ...: may not move, appear or disappear
    kNumberedPlaceholder = 2,  // "%1", "%2", ...: may move, with a warning
    kSpecialCharacter = 3,     // "\n", "&", "+", ...: may do anything, with a warning or an alert
  };

  /// Which of the two messages `VerifyNumPlaceHolders` reports.
  enum class InlineChange { Added, Deleted };

  /// Whether the expected tags of the models' labels are copies or refer to
  /// the models' own pieces (for a list that never outlives the models).
  enum class ExpectedPieces { Copied, Referred };

  /// Appends to `expected` the tags forward conversion emits for
  /// `resources`, in document order: the resources and group tags (always
  /// copies), and every tag piece of every label, copied or referred to.
  /// Resets the process-wide markup document state, as a forward
  /// conversion does.
  static void BuildExpectedTags(const ResourceList& resources, TagPieceList& expected,
                                ExpectedPieces pieces = ExpectedPieces::Copied);

  /// Compares the tags among `collected` (the pieces the writer collected
  /// from the translated markup) with the tags expected for `resources`.
  /// Returns when the structure is accepted, perhaps with alerts and
  /// warnings in the conversion message list; raises
  /// frame::CVerificationException otherwise. The expected tags are built
  /// one resource at a time as the walk reaches them, and those it has
  /// passed are dropped, so they never exist for the whole document at once.
  void VerifyTagStructure(const markup::LabelPieceList& collected, const ResourceList& resources);

  /// Reports one inline piece added to or deleted from a label: an alert for
  /// a special character, a frame::CVerificationException for the others.
  void VerifyNumPlaceHolders(const markup::CTagLabelPiece& piece, int severity, InlineChange change);

 private:
  class ExpectedTagSource;

  void Walk();
  /// Whether the expected tag at document index `at` exists, building the
  /// tags of further resources as needed.
  bool HasExpected(std::size_t at);
  const markup::CTagLabelPiece& Expected(std::size_t at) const { return *expected_[at - expectedBase_]; }
  void TakeResourceContext(const markup::CTagLabelPiece& tag);
  void TakeControlContext(const markup::CTagLabelPiece& tag);
  void CompareInlineRuns(std::size_t& expectedAt, std::size_t& translatedAt);
  /// Takes the matched pieces out of `translated`.
  void CompareCategory(const TagRefList& expected, TagRefList& translated, int severity);
  /// The translated tags are the tag pieces of the collected list, walked
  /// where they stand: an index of the walk always rests on a tag, or on the
  /// end of the list.
  std::size_t NextTranslated(std::size_t at) const;
  bool HasTranslated(std::size_t at) const { return at < collected_->size(); }
  const markup::CTagLabelPiece& Translated(std::size_t at) const { return *markup::AsTag((*collected_)[at]); }
  bool TranslationKeepsShortcut(std::size_t translatedAt) const;
  void ReportDeletedShortcut(std::size_t& expectedAt);
  bool SkipAddedShortcut(std::size_t& translatedAt);

  [[noreturn]] void FailUnexpectedEnd(const markup::CTagLabelPiece& expected) const;
  [[noreturn]] void FailUnexpectedTag(const markup::CTagLabelPiece& expected,
                                      const markup::CTagLabelPiece& translated) const;
  [[noreturn]] void FailAddedAfterDocument(const markup::CTagLabelPiece& translated) const;

  std::u16string ResourceIdPart() const;
  std::u16string ControlIdPart() const;

  // The names the messages give, of the last resource and control start
  // tags the walk passed.
  std::u16string controlTagName_;
  std::u16string resourceTagName_;
  std::string controlId_;
  std::string resourceId_;
  /// The expected tags from document index expectedBase_ on; the walk is
  /// past every tag before walkAt_.
  TagPieceList expected_;
  std::size_t expectedBase_ = 0;
  std::size_t walkAt_ = 0;
  ExpectedTagSource* source_ = nullptr;
  const markup::LabelPieceList* collected_ = nullptr;
  /// The inline run being compared, by severity (the index).
  std::array<TagRefList, 4> expectedBySeverity_;
  std::array<TagRefList, 4> translatedBySeverity_;
};

}  // namespace backward
