// The tag structure verification: the expected tags come from running the
// forward output visitor over the source model with a sink that keeps only
// the tags, so the expected sequence is the one forward conversion emitted
// by construction; the walk compares it with the translated tags, visiting
// the next resource only when it has used up the tags it has.
#include "backward/CResourceVerifier.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <string_view>

#include "frame/ComObject.h"
#include "frame/Components.h"
#include "frame/Exceptions.h"
#include "frame/FilterInterfaces.h"
#include "labels/TagTests.h"
#include "markup/CDocumentState.h"
#include "markup/COutputVisitor.h"
#include "model/CConversionState.h"
#include "model/strings/CStringBlockResource.h"
#include "platform/CodePages.h"

namespace backward {

namespace {

constexpr const char* kClassName = "CResourceVerifier";
constexpr const char* kVerifyTagStructure = "VerifyTagStructure";
constexpr const char* kVerifyNumPlaceHolders = "VerifyNumPlaceHolders";

constexpr std::u16string_view kErrorPrefix = u"Error: ";
// The tag order message has always carried its blank before the colon.
constexpr std::u16string_view kOrderErrorPrefix = u"Error :";
constexpr std::u16string_view kAlertPrefix = u"Alert: ";
constexpr std::u16string_view kWarningPrefix = u"Warning: ";

constexpr std::u16string_view kUnexpectedEnd = u"Error: Unexpected end found, tag '%s' is expected.\n";
constexpr std::u16string_view kAddedAfterDocument = u"Error: The tag '%s' has been added after the resource context.\n";
constexpr std::u16string_view kUnexpectedTag = u"Error: Unexpected tag '%s' found, tag '%s' is expected%s%s.\n";
constexpr std::u16string_view kResourcePart = u"(%s resource";
constexpr std::u16string_view kResourcePartWithId = u"(%s id = %s";
constexpr std::u16string_view kControlPart = u" ,control name = '%s')";
constexpr std::u16string_view kControlPartWithId = u" ,control name = '%s' & id = %s)";

constexpr std::u16string_view kOrderChanged =
    u"The tag order in this segment has been changed (%s id = %s,control name = '%s'%s).";
constexpr std::u16string_view kInlineAdded = u"The tag '%s' has been added (%s%s,control name = '%s'%s).";
constexpr std::u16string_view kInlineDeleted = u"The tag '%s' has been deleted (%s%s,control name = '%s'%s).";
constexpr std::u16string_view kResourceIdSuffix = u" id = %s";
constexpr std::u16string_view kControlIdSuffix = u" & id = %s";

constexpr std::u16string_view kShortcutDeleted =
    u"Shortcut key has been deleted(%s resource id = %s, control name = '%s' id = %s)";
constexpr std::u16string_view kShortcutAdded =
    u"Shortcut key tags (%s) have been added to %s resource id = %s, control name = '%s').";
constexpr std::u16string_view kShortcutAddedWithId =
    u"Shortcut key tags (%s) have been added to %s resource id = %s, control name = '%s' & id = %s).";
constexpr std::u16string_view kShortcutEndTag = u"</shortcut>";
constexpr const char16_t* kResourcesEnd = u"/resources";
// An added shortcut is recognised with at most this many inline pieces
// between its tags ("F5" has none, "Ctrl+O" one).
constexpr std::size_t kMaxAddedShortcutInlines = 1;

/// `format` with each "%s" replaced by the next argument; the arguments
/// are not scanned again, so a "%s" placeholder quoted in a message stays.
std::u16string Fill(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  auto next = args.begin();
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format[at] == u'%' && at + 1 < format.size() && format[at + 1] == u's' && next != args.end()) {
      out += *next++;
      ++at;
    } else {
      out += format[at];
    }
  }
  return out;
}

// Ids and tag names are read from the markup by cutting each character to
// its low byte; widening the bytes back gives the characters as read.
std::u16string WidenBytes(std::string_view narrow) {
  std::u16string wide;
  wide.reserve(narrow.size());
  for (char c : narrow) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return wide;
}

bool IsStartTag(const markup::CTagLabelPiece& tag) {
  return tag.IsStart() && !tag.IsEnd();
}
bool IsEndTag(const markup::CTagLabelPiece& tag) {
  return tag.IsEnd() && !tag.IsStart();
}

int SeverityOf(const markup::CTagLabelPiece& inlinePiece) {
  if (markup::IsSpecialCharacterPiece(inlinePiece)) return CResourceVerifier::kSpecialCharacter;
  // An inline piece that is neither structural nor special is a numbered placeholder.
  if (!markup::IsStructuralPiece(inlinePiece)) return CResourceVerifier::kNumberedPlaceholder;
  return CResourceVerifier::kOtherInline;
}

[[noreturn]] void Fail(const std::u16string& message, const char* operation) {
  throw frame::CVerificationException(platform::CodePages::ToAnsi(message) + model::kVerificationHint, kClassName,
                                      operation);
}

void AddToMessageList(std::u16string_view prefix, const std::u16string& message) {
  model::CConversionState::Instance().AddMessage(std::u16string(prefix) + message + u"\n");
}

/// Takes the tags of the output visitor's visits into a list. The group
/// tags are made as they are sent and are always copied; the pieces of the
/// models are either copied or, for a list that never outlives the models,
/// referred to without being owned.
class CExpectedTagRecorder final : public markup::CTagTap {
 public:
  CExpectedTagRecorder(TagPieceList& tags, bool copyModelPieces) : tags_(tags), copy_(copyModelPieces) {}

  void Tag(const markup::CTagLabelPiece& tag, bool transient) override {
    if (transient || copy_)
      tags_.push_back(std::make_shared<const markup::CTagLabelPiece>(tag));
    else
      tags_.push_back(std::shared_ptr<const markup::CTagLabelPiece>(std::shared_ptr<void>(), &tag));
  }

 private:
  TagPieceList& tags_;
  bool copy_;
};

}  // namespace

/// The output visitor over the source models, one resource per call, with
/// the recorder appending the tags to a list.
class CResourceVerifier::ExpectedTagSource {
 public:
  ExpectedTagSource(const ResourceList& resources, TagPieceList& tags, bool copyModelPieces)
      : resources_(resources),
        tags_(tags),
        recorder_(tags, copyModelPieces),
        visitor_(nullptr, NoComponent(), frame::IID{}) {
    visitor_.SetTagTap(&recorder_);
    // The document counts the resources the output visitor will see: dialog
    // init data is emitted with its dialog and never visited on its own.
    const auto dialogInits = std::count_if(resources.begin(), resources.end(), [](const auto& resource) {
      return resource && resource->Kind() == model::ResourceKind::DialogInit;
    });
    markup::CDocumentState::Instance().Reset(static_cast<std::int32_t>(resources.size()) -
                                             static_cast<std::int32_t>(dialogInits));
  }

  /// Visits the next resource; false when all have been visited. `base` is
  /// the document index of the first tag in the list.
  bool VisitNext(std::size_t base = 0) {
    while (next_ < resources_.size()) {
      const std::unique_ptr<model::CResource>& resource = resources_[next_++];
      if (!resource) continue;
      resource->Accept(visitor_);
      if (resource->Kind() == model::ResourceKind::StringTable)
        visitedBlocks_.push_back({static_cast<model::CStringBlockResource*>(resource.get()), base + tags_.size()});
      return true;
    }
    return false;
  }

  /// Lets the string blocks whose tags all lie before document index `base`
  /// go of their pieces (those made on demand are made again if the copy
  /// needs them): the list no longer refers to them.
  void ReleasePassed(std::size_t base) {
    while (!visitedBlocks_.empty() && visitedBlocks_.front().tagsEnd <= base) {
      visitedBlocks_.front().block->ReleaseEntries();
      visitedBlocks_.pop_front();
    }
  }

 private:
  static const frame::ComponentInfo& NoComponent() {
    static const frame::ComponentInfo kNoComponent{};
    return kNoComponent;
  }

  struct VisitedBlock {
    model::CStringBlockResource* block;
    std::size_t tagsEnd;  ///< the document index after its last tag
  };

  const ResourceList& resources_;
  std::size_t next_ = 0;
  TagPieceList& tags_;
  std::deque<VisitedBlock> visitedBlocks_;
  CExpectedTagRecorder recorder_;
  markup::COutputVisitor visitor_;
};

void CResourceVerifier::BuildExpectedTags(const ResourceList& resources, TagPieceList& expected,
                                          ExpectedPieces pieces) {
  ExpectedTagSource source(resources, expected, pieces == ExpectedPieces::Copied);
  while (source.VisitNext()) {
  }
}

void CResourceVerifier::VerifyTagStructure(const markup::LabelPieceList& collected, const ResourceList& resources) {
  expected_.clear();
  expectedBase_ = 0;
  walkAt_ = 0;
  collected_ = &collected;
  controlTagName_.clear();
  resourceTagName_.clear();
  controlId_.clear();
  resourceId_.clear();
  // The expected tags are dropped before this returns, while the models
  // still hold their pieces.
  ExpectedTagSource source(resources, expected_, false);
  source_ = &source;
  struct Detach {
    CResourceVerifier& verifier;
    ~Detach() {
      verifier.source_ = nullptr;
      verifier.collected_ = nullptr;
      verifier.expected_.clear();
    }
  } detach{*this};
  Walk();
}

bool CResourceVerifier::HasExpected(std::size_t at) {
  while (at >= expectedBase_ + expected_.size()) {
    if (!source_) return false;
    // The walk never looks back past walkAt_: those tags can go before the
    // next resource adds its own.
    const std::size_t passed = std::min(walkAt_, expectedBase_ + expected_.size()) - expectedBase_;
    expected_.erase(expected_.begin(), expected_.begin() + static_cast<std::ptrdiff_t>(passed));
    expectedBase_ += passed;
    source_->ReleasePassed(expectedBase_);
    if (!source_->VisitNext(expectedBase_)) return false;
  }
  return true;
}

std::size_t CResourceVerifier::NextTranslated(std::size_t at) const {
  while (at < collected_->size() && !markup::AsTag((*collected_)[at])) ++at;
  return at;
}

void CResourceVerifier::Walk() {
  const markup::CTagLabelPiece* previousMatched = nullptr;
  std::size_t e = 0;
  std::size_t t = NextTranslated(0);
  while (HasExpected(e)) {
    walkAt_ = e;
    // A translation that runs out of tags before the source does always
    // fails, even when skipped added shortcuts made it the longer list.
    if (!HasTranslated(t)) FailUnexpectedEnd(Expected(e));
    TakeResourceContext(Expected(e));
    if (Expected(e).IsInline() || Translated(t).IsInline()) {
      CompareInlineRuns(e, t);
      continue;
    }

    if (markup::IsShortcutStartTag(Expected(e))) {
      if (!TranslationKeepsShortcut(t)) {
        ReportDeletedShortcut(e);
        if (!HasExpected(e)) break;
      }
    } else if (markup::IsShortcutStartTag(Translated(t)) && previousMatched &&
               markup::IsStartTagContaining(*previousMatched, u"item") && resourceTagName_ == u"menu") {
      if (SkipAddedShortcut(t) && !HasTranslated(t)) FailUnexpectedEnd(Expected(e));
    }

    const markup::CTagLabelPiece& expected = Expected(e);
    const markup::CTagLabelPiece& translated = Translated(t);
    TakeControlContext(expected);
    if (expected.IsInline() || translated.IsInline()) {
      CompareInlineRuns(e, t);
      continue;
    }
    if (expected.tagText != translated.tagText) FailUnexpectedTag(expected, translated);
    previousMatched = &translated;
    // Nothing may follow the end of the document. This holds whatever the
    // lengths of the lists: a deleted shortcut makes the translation shorter
    // and must not let a trailing tag through.
    if (markup::IsEndTagContaining(expected, kResourcesEnd) && HasTranslated(NextTranslated(t + 1)))
      FailAddedAfterDocument(Translated(NextTranslated(t + 1)));
    ++e;
    t = NextTranslated(t + 1);
  }
}

void CResourceVerifier::TakeResourceContext(const markup::CTagLabelPiece& tag) {
  if (!markup::IsResourceStartTag(tag)) return;
  resourceTagName_ = WidenBytes(markup::GetTagName(tag));
  resourceId_ = markup::GetIdAttribute(tag);
}

void CResourceVerifier::TakeControlContext(const markup::CTagLabelPiece& tag) {
  if (!IsStartTag(tag)) return;
  controlTagName_ = WidenBytes(markup::GetTagName(tag));
  controlId_ = markup::GetIdAttribute(tag);
}

// Each cursor moves past its own run only: when one side has no inline
// pieces here, its cursor stays on the structural tag, which the walk then
// compares with the tag after the other side's run.
void CResourceVerifier::CompareInlineRuns(std::size_t& expectedAt, std::size_t& translatedAt) {
  // The runs go into their categories as pointers to the pieces, not to
  // the list's slots: visiting a further resource may move the slots, and
  // drops only tags before the walk's own.
  for (TagRefList& list : expectedBySeverity_) list.clear();
  for (TagRefList& list : translatedBySeverity_) list.clear();
  for (; HasExpected(expectedAt) && Expected(expectedAt).IsInline(); ++expectedAt) {
    const markup::CTagLabelPiece& piece = Expected(expectedAt);
    expectedBySeverity_[SeverityOf(piece)].push_back(&piece);
  }
  for (; HasTranslated(translatedAt) && Translated(translatedAt).IsInline();
       translatedAt = NextTranslated(translatedAt + 1))
    translatedBySeverity_[SeverityOf(Translated(translatedAt))].push_back(&Translated(translatedAt));

  for (int severity : {kNumberedPlaceholder, kSpecialCharacter, kOtherInline}) {
    if (expectedBySeverity_[severity].empty() && translatedBySeverity_[severity].empty()) continue;
    CompareCategory(expectedBySeverity_[severity], translatedBySeverity_[severity], severity);
  }
}

void CResourceVerifier::CompareCategory(const TagRefList& expected, TagRefList& translated, int severity) {
  bool deleted = false;
  bool orderChanged = false;
  for (const auto& piece : expected) {
    auto found = std::find_if(translated.begin(), translated.end(),
                              [&piece](const auto& candidate) { return candidate->tagText == piece->tagText; });
    if (found == translated.end()) {
      deleted = true;
      VerifyNumPlaceHolders(*piece, severity, InlineChange::Deleted);
      continue;
    }
    if (found != translated.begin()) orderChanged = true;
    translated.erase(found);
  }
  for (const auto& piece : translated) VerifyNumPlaceHolders(*piece, severity, InlineChange::Added);

  if (deleted || !translated.empty() || !orderChanged) return;
  const std::u16string message =
      Fill(kOrderChanged, {resourceTagName_, WidenBytes(resourceId_), controlTagName_, ControlIdPart()});
  if (severity == kOtherInline) Fail(std::u16string(kOrderErrorPrefix) + message, kVerifyTagStructure);
  AddToMessageList(kWarningPrefix, message);
}

void CResourceVerifier::VerifyNumPlaceHolders(const markup::CTagLabelPiece& piece, int severity, InlineChange change) {
  const std::u16string message =
      Fill(change == InlineChange::Added ? kInlineAdded : kInlineDeleted,
           {piece.name, resourceTagName_, ResourceIdPart(), controlTagName_, ControlIdPart()});
  if (severity == kSpecialCharacter) {
    AddToMessageList(kAlertPrefix, message);
    return;
  }
  Fail(std::u16string(kErrorPrefix) + message, kVerifyNumPlaceHolders);
}

bool CResourceVerifier::TranslationKeepsShortcut(std::size_t translatedAt) const {
  std::size_t at = translatedAt;
  while (HasTranslated(at) && (Translated(at).IsInline() || (!Translated(at).IsStart() && !Translated(at).IsEnd())))
    at = NextTranslated(at + 1);
  return HasTranslated(at) && (markup::IsShortcutStartTag(Translated(at)) || markup::IsShortcutEndTag(Translated(at)));
}

// The walk goes on as if the source had no shortcut: past its start tag,
// its inline pieces and its end tag.
void CResourceVerifier::ReportDeletedShortcut(std::size_t& expectedAt) {
  AddToMessageList(kAlertPrefix, Fill(kShortcutDeleted, {resourceTagName_, WidenBytes(resourceId_), controlTagName_,
                                                         WidenBytes(controlId_)}));
  ++expectedAt;
  while (HasExpected(expectedAt) && Expected(expectedAt).IsInline()) ++expectedAt;
  if (HasExpected(expectedAt) && markup::IsShortcutEndTag(Expected(expectedAt))) ++expectedAt;
}

// A shortcut the translator gave a menu item is accepted with an alert when
// it closes with "</shortcut>" after at most one inline piece; otherwise it
// is left to the ordinary comparison, which fails on it.
bool CResourceVerifier::SkipAddedShortcut(std::size_t& translatedAt) {
  std::size_t at = NextTranslated(translatedAt + 1);
  std::u16string added;
  std::size_t inlines = 0;
  while (HasTranslated(at) && Translated(at).IsInline() && inlines < kMaxAddedShortcutInlines) {
    added += Translated(at).tagText;
    ++inlines;
    at = NextTranslated(at + 1);
  }
  if (!HasTranslated(at) || Translated(at).tagText != kShortcutEndTag) return false;
  const std::u16string message =
      controlId_.empty() ? Fill(kShortcutAdded, {added, resourceTagName_, WidenBytes(resourceId_), controlTagName_})
                         : Fill(kShortcutAddedWithId, {added, resourceTagName_, WidenBytes(resourceId_),
                                                       controlTagName_, WidenBytes(controlId_)});
  AddToMessageList(kAlertPrefix, message);
  translatedAt = NextTranslated(at + 1);
  return true;
}

std::u16string CResourceVerifier::ResourceIdPart() const {
  return resourceId_.empty() ? std::u16string() : Fill(kResourceIdSuffix, {WidenBytes(resourceId_)});
}

std::u16string CResourceVerifier::ControlIdPart() const {
  return controlId_.empty() ? std::u16string() : Fill(kControlIdSuffix, {WidenBytes(controlId_)});
}

void CResourceVerifier::FailUnexpectedEnd(const markup::CTagLabelPiece& expected) const {
  Fail(Fill(kUnexpectedEnd, {expected.name}), kVerifyTagStructure);
}

void CResourceVerifier::FailAddedAfterDocument(const markup::CTagLabelPiece& translated) const {
  Fail(Fill(kAddedAfterDocument, {translated.name}), kVerifyTagStructure);
}

void CResourceVerifier::FailUnexpectedTag(const markup::CTagLabelPiece& expected,
                                          const markup::CTagLabelPiece& translated) const {
  const bool groupStart = markup::IsGroupStartTag(expected);
  std::u16string resourcePart;
  if (!groupStart) {
    resourcePart = resourceId_.empty() ? Fill(kResourcePart, {resourceTagName_})
                                       : Fill(kResourcePartWithId, {resourceTagName_, WidenBytes(resourceId_)});
  }
  std::u16string controlPart;
  if (IsEndTag(expected) && !groupStart) {
    controlPart = controlId_.empty() ? Fill(kControlPart, {controlTagName_})
                                     : Fill(kControlPartWithId, {controlTagName_, WidenBytes(controlId_)});
  } else if (!resourcePart.empty()) {
    controlPart = u")";
  }
  Fail(Fill(kUnexpectedTag, {translated.tagText, expected.tagText, resourcePart, controlPart}), kVerifyTagStructure);
}

}  // namespace backward
