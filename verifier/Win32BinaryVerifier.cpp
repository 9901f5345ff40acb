/*
 * Verifies an editor document that was made from a Windows binary. Verify guards the entry and Run
 * does the work: it saves a copy, reads it back as pieces with a side for each, splits them into a
 * source and a target list, takes the source from the binary instead when that file exists, and
 * runs the checks. The steps share member state and depend on their order, since sourceFromBinary_
 * steers both the reading and the splitting. Findings go to the report sink; the returned HRESULT
 * only says whether the run itself could be done.
 */
#include "verifier/Win32BinaryVerifier.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "backward/CResourceVerifier.h"
#include "forward/ExtractResources.h"
#include "frame/ClassFactory.h"
#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "image/CResourceParserImpl.h"
#include "labels/TagTests.h"
#include "platform/ClassObjects.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/FileSystem.h"
#include "platform/TemporaryFolder.h"
#include "verifier/CFindingReporter.h"
#include "verifier/CTagChecker.h"
#include "verifier/CTextChecker.h"

namespace verifier {

using frame::HRESULT;
using markup::CTagLabelPiece;

namespace {

constexpr char kStartBanner[] = "\n\n\n##########  Verification PlugIn       ##########\n\n";
constexpr char kBinaryNotFound[] = "\n\n++++++++++++The file \"%s\" not foud++++++++++++\n\n";
constexpr char kDeletedCopy[] = "\nDeleted file name after verify-> %s";
constexpr char kOriginalName[] = "\nOriginal file name before end of verification-> %s\n\n";
constexpr char kEndBanner[] = "\n#######################Verification finished#################\n\n\n";
constexpr char kFatal[] = "Unexpected Fatal error when Verification.";
constexpr char16_t kIncomplete[] =
    u"The Verification is incomplete.Please correct the existing errors and run the verification again.";
constexpr int kNumberIncomplete = 5;
// Without its binary the run compares the document with its own source
// side, which cannot show a resource the translation lost: the user hears it.
constexpr char16_t kWithoutBinary[] =
    u"The source binary '%s' was not found: the document has been verified against its own source text only.";
constexpr int kNumberWithoutBinary = 1;

constexpr char kCopyNamePrefix[] = "Quorvane_VerificationPlugin";
constexpr char kCopyNameSuffix[] = ".exe.vqd";

const frame::ComponentInfo& Component() {
  return *frame::FindComponent(frame::kClsidWin32BinaryVerifier);
}

// Only ASCII capitals of `text` are lowered, and `suffix` is compared as it stands, so it has to
// be given in lower case.
bool EndsWithIgnoringCase(std::u16string_view text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::u16string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char16_t c = tail[i] >= u'A' && tail[i] <= u'Z' ? static_cast<char16_t>(tail[i] + 32) : tail[i];
    if (c != suffix[i]) return false;
  }
  return true;
}

using TagSpan = std::span<const CTagLabelPiece* const>;

// The tags of `tags` that `keep` chooses.
template <class Keep>
TagList Filter(TagSpan tags, Keep keep) {
  TagList kept;
  for (const CTagLabelPiece* tag : tags)
    if (keep(*tag)) kept.push_back(tag);
  return kept;
}

bool IsStart(const CTagLabelPiece& tag) {
  return tag.IsStart() && !tag.IsEnd();
}

// The tags of one resource each (from its start tag, chosen by `opens`, to
// the tag before the next one or the group's end, chosen by `ends`), by the
// text of their start tag.
template <class Opens, class Ends>
std::vector<TagList> ResourcesOf(TagSpan tags, Opens opens, Ends ends) {
  // Tags before the first opening one and after an ending one are dropped, the ending tag
  // included. Each list starts with the tag that opened it and so is never empty, which lets the
  // callers use front() without a test.
  std::vector<TagList> resources;
  bool inside = false;
  for (const CTagLabelPiece* tag : tags) {
    if (opens(*tag)) {
      resources.emplace_back();
      inside = true;
    } else if (ends(*tag)) {
      inside = false;
    }
    if (inside) resources.back().push_back(tag);
  }
  return resources;
}

// The tags of each group of a list, from the group's first start tag to the
// first end tag of the group after it (the whole list for kNoGroup; nothing
// when the group is not there), found in one pass over the list.
class CGroupSpans {
 public:
  // An end equal to tags.size() means the group is still open. A start at index 3 and an end at
  // index 9 give the pair 3 and 10, a span of seven tags; later start or end tags of that group
  // change nothing. A group never closed runs to the end of the list.
  explicit CGroupSpans(const TagList& tags) : tags_(tags) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
      const CTagLabelPiece& tag = *tags[i];
      if (markup::IsGroupStartTag(tag)) {
        spans_.try_emplace(markup::GetGroupOfStartTag(tag), i, tags.size());
      } else if (markup::IsGroupEndTag(tag)) {
        auto found = spans_.find(markup::GetGroupOfEndTag(tag));
        if (found != spans_.end() && found->second.second == tags.size()) found->second.second = i + 1;
      }
    }
  }

  TagSpan Of(int group) const {
    if (group == markup::kNoGroup) return tags_;
    const auto found = spans_.find(group);
    if (found == spans_.end()) return {};
    return TagSpan(tags_).subspan(found->second.first, found->second.second - found->second.first);
  }

 private:
  // Held by reference, and the spans handed out point into it too, so the list has to outlive this
  // object and stay unchanged.
  const TagList& tags_;
  std::map<int, std::pair<std::size_t, std::size_t>> spans_;  // group: first, one past the last
};

// Each resource of `resources` by the text of its start tag; of two with
// one text, the first.
std::unordered_map<std::u16string_view, const TagList*> ByStartTag(const std::vector<TagList>& resources) {
  std::unordered_map<std::u16string_view, const TagList*> byText;
  for (const TagList& resource : resources) byText.try_emplace(resource.front()->tagText, &resource);
  return byText;
}

}  // namespace

HRESULT Win32BinaryVerifier::Attach(frame::IUnknown*, frame::IUnknown*, frame::VARIANT_BOOL* attached) {
  if (attached) *attached = frame::VARIANT_TRUE;
  return frame::S_OK;
}

// Answers yes for the interface under which Verify files its errors, so that a COM caller knows it
// may ask for the error text.
HRESULT Win32BinaryVerifier::InterfaceSupportsErrorInfo(const frame::IID& iid) {
  return iid == frame::IVerificationPlugIn::kIid || iid == frame::IWin32BinaryVerifier::kIid ? frame::S_OK
                                                                                               : frame::S_FALSE;
}

// Takes the part from the last dot on and wants it to match as a whole: "setup.EXE" applies, while
// "setup.exe.bak" is judged by ".bak" and does not. A name that cannot be read or has no dot does
// not apply either.
bool Win32BinaryVerifier::Applicable(frame::IEditorDocument& document) const {
  std::u16string name;
  if (frame::Failed(document.get_SourceFileName(&name))) return false;
  const std::size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string::npos) return false;
  const std::u16string_view extension = std::u16string_view(name).substr(dot);
  for (std::u16string_view known : {u".exe", u".dll", u".ocx", u".lng"})
    if (extension.size() == known.size() && EndsWithIgnoringCase(extension, known)) return true;
  return false;
}

HRESULT Win32BinaryVerifier::IsApplicable(frame::IUnknown* document, frame::VARIANT_BOOL* applicable) {
  if (!document || !applicable) return frame::E_POINTER;
  frame::ComPtr<frame::IEditorDocument> editorDocument;
  if (frame::Failed(document->QueryInterface(frame::IEditorDocument::kIid, editorDocument.PutVoid())))
    return frame::E_NOINTERFACE;
  if (Applicable(*editorDocument.Get())) *applicable = frame::VARIANT_TRUE;
  return frame::S_OK;
}

// No exception may cross the interface, so each one ends here as a reported error after the state
// is cleared. Null or foreign arguments are thrown as well and take the same path. A document of
// another kind is no error: the call returns S_OK with nothing checked, and a run with findings
// also returns S_OK.
HRESULT Win32BinaryVerifier::Verify(frame::IUnknown* document, frame::IUnknown* reportSink) {
  try {
    frame::ComPtr<frame::IEditorDocument> editorDocument;
    frame::ComPtr<frame::IReportSink> sink;
    if (!document || !reportSink ||
        frame::Failed(document->QueryInterface(frame::IEditorDocument::kIid, editorDocument.PutVoid())) ||
        frame::Failed(reportSink->QueryInterface(frame::IReportSink::kIid, sink.PutVoid())))
      throw frame::Win32FilterException("the document or the report sink is not the editor's");
    if (!Applicable(*editorDocument.Get())) return frame::S_OK;
    Run(*editorDocument.Get(), *sink.Get());
    return frame::S_OK;
  } catch (const frame::Win32FilterException& e) {
    Clear();
    return frame::ReportError(Component(), std::string(kFatal) + "\n" + e.Message(), frame::IVerificationPlugIn::kIid,
                              frame::E_ACCESSDENIED);
  } catch (...) {
    Clear();
    return frame::ReportError(Component(), kFatal, frame::IVerificationPlugIn::kIid, frame::E_ACCESSDENIED);
  }
}

void Win32BinaryVerifier::Run(frame::IEditorDocument& document, frame::IReportSink& sink) {
  frame::Trace(kStartBanner);
  // The object may be used for more than one run, and LoadDocumentPieces appends to pieces_, so
  // leftovers would throw pieces and sides out of step.
  Clear();
  const std::time_t now = std::time(nullptr);
  // The copy keeps its name's form, but lives in a folder of this run alone:
  // two runs in one second never meet, and the current folder may be read-only.
  std::optional<platform::TemporaryFolder> folder = platform::TemporaryFolder::Create(kCopyNamePrefix);
  if (!folder) throw frame::Win32FilterException("no temporary folder for the copy of the document");
  const std::string copyName = platform::JoinPath(
      folder->Path(), std::string(kCopyNamePrefix) + "~" + std::to_string(static_cast<std::uint32_t>(now)) +
                          kCopyNameSuffix);
  copyName_ = platform::CodePages::FromUtf8(copyName);
  if (frame::Failed(document.SaveCopyAs(copyName_)))
    throw frame::Win32FilterException("the document could not be saved as " + copyName);
  document.get_SourceBinaryPath(&sourceBinaryPath_);
  const std::string binary = platform::CodePages::ToUtf8(sourceBinaryPath_);
  // Has to be settled before the pieces are loaded: both the loading and SplitSides leave out
  // source text when the binary will supply it. An empty path counts as no binary.
  sourceFromBinary_ = !binary.empty() && platform::FileExists(binary);

  LoadDocumentPieces(pieces_);
  // The pieces hold what the checks need: the editor's copy can go.
  document_.Reset();
  application_.Reset();
  SplitSides();
  if (sourceFromBinary_) {
    SourceFromBinary();
  } else {
    frame::TraceF(kBinaryNotFound, binary.c_str());
    CFindingReporter reporter(&sink);
    // The warning needs a place in the document: the first tag of the target, or an all-zero
    // position when it has none. The run then goes on with the source side found in the document.
    PiecePosition at{};
    for (const auto& piece : target_)
      if (markup::AsTag(piece)) {
        at = piece->position;
        break;
      }
    reporter.Report(FormatMessage(kWithoutBinary, {sourceBinaryPath_}), kWarning, kNumberWithoutBinary, at);
  }
  // The result is not needed here, since RunChecks has already told the user through the sink
  // whether the verification failed.
  RunChecks(sink);
  frame::TraceF(kDeletedCopy, copyName.c_str());
  Clear();
  frame::TraceF(kOriginalName, binary.c_str());
  frame::Trace(kEndBanner);
}

// Defined in this file, where CResourceParserImpl is a complete type, because deleting the models
// needs its full definition.
Win32BinaryVerifier::~Win32BinaryVerifier() = default;

// The source list goes before the models, since its pieces may belong to them.
void Win32BinaryVerifier::Clear() {
  source_.clear();
  sourceModels_.reset();
  target_.clear();
  pieces_.clear();
  sides_.clear();
  document_.Reset();
}

// Opens the saved copy in an application object of its own and walks all its elements. For each
// piece added to `pieces` one entry goes to sides_, and SplitSides reads the two by the same
// index, so `pieces` must come in empty. Needs copyName_ and sourceFromBinary_ to be set.
void Win32BinaryVerifier::LoadDocumentPieces(markup::LabelPieceList& pieces) {
  application_.Reset();
  auto* classObject = static_cast<frame::IClassFactory*>(platform::FindClassObject(frame::kClsidDocumentApplication));
  if (!classObject ||
      frame::Failed(classObject->CreateInstance(nullptr, frame::IDocumentApplication::kIid, application_.PutVoid())) ||
      frame::Failed(application_->Run()))
    throw frame::Win32FilterException("the editor's document application is not available");
  if (frame::Failed(application_->OpenDocument(copyName_)) ||
      frame::Failed(application_->get_CurrentDocument(document_.Put()))) {
    // The error information belongs to the thread and a later call may replace it, so it is taken
    // at once.
    std::optional<platform::ErrorInfo> reason = platform::TakeThreadErrorInfo();
    throw frame::Win32FilterException(reason ? platform::CodePages::ToUtf8(reason->description)
                                             : "the saved copy of the document cannot be opened");
  }
  sides_.clear();
  HRESULT walked = document_->GoToStart();
  // The children of a segment's source and target come right after it in
  // the walk, source first: the counts of its parts say where they stand.
  auto childCount = [](frame::ISegmentPart& part) {
    frame::ComPtr<frame::IElementCollection> children;
    std::int32_t count = 0;
    if (frame::Succeeded(part.Children(frame::kElementPartChild, children.Put())) && children)
      children->get_Count(&count);
    // A negative count is raised to zero first; cast directly it would become a huge number, and
    // the rest of the document would pass for source text.
    return static_cast<std::size_t>(std::max(count, 0));
  };
  // Count down the children still to come. For a segment with two source and three target
  // children, the next two elements are source, the three after them target, and what follows is
  // markup again until the next segment.
  std::size_t sourceLeft = 0, targetLeft = 0;
  bool untranslated = false, emptyTranslation = false;
  frame::ComPtr<frame::IDocumentElement> element;
  while (frame::Succeeded(walked) &&
         (walked = document_->NextElement(frame::kAnyElement, element.Put())) == frame::S_OK && element) {
    // The kind says which interface to ask for: one question per element.
    std::int32_t kind = 0;
    element->get_Kind(&kind);
    if (kind == frame::kElementSegment) {
      auto segment = element.As<frame::IDocumentSegmentElement>();
      if (!segment) continue;
      frame::ComPtr<frame::ISegmentPart> sourcePart, targetPart;
      sourceLeft = frame::Succeeded(segment->get_SourcePart(sourcePart.Put())) && sourcePart
                       ? childCount(*sourcePart.Get())
                       : 0;
      // A segment without a target is not translated yet: it stands for its
      // source text, so that untranslated labels are neither empty nor lost.
      untranslated = segment->get_TargetPart(targetPart.Put()) != frame::S_OK || !targetPart;
      targetLeft = untranslated ? 0 : childCount(*targetPart.Get());
      // The target part exists but holds nothing although the source does: someone translated the
      // text to nothing, which is not the same as leaving it untranslated.
      emptyTranslation = !untranslated && targetLeft == 0 && sourceLeft > 0;
      continue;
    }
    Side side = Side::kMarkup;
    // Counted for every element, also for one that is skipped further down. Moving this behind one
    // of those skips would shift the side of all the following elements in the segment.
    if (sourceLeft > 0) {
      --sourceLeft;
      side = untranslated ? Side::kUntranslatedSource
                          : emptyTranslation ? Side::kSourceOfEmptyTranslation : Side::kSource;
      // Only the first source child carries the mark, so a segment with several children still
      // yields a single empty text.
      emptyTranslation = false;
    } else if (targetLeft > 0) {
      --targetLeft;
      side = Side::kTarget;
    }
    // The source text of a translated segment stands on the source side
    // alone, which the binary gives when it is there.
    if (side == Side::kSource && sourceFromBinary_) continue;
    Position position{};
    element->GetPosition(&position[0], &position[1], &position[2], &position[3]);
    frame::ComPtr<frame::IDocumentTagElement> tag;
    frame::ComPtr<frame::IDocumentTextElement> text;
    if (kind == frame::kElementTag) tag = element.As<frame::IDocumentTagElement>();
    if (kind == frame::kElementText) text = element.As<frame::IDocumentTextElement>();
    if (tag) {
      frame::ComPtr<frame::ITagInformation> information;
      // Only the value 2 sets a flag. When the tag information cannot be had, both stay 1 and the
      // tag counts as standalone. The string `text` below hides the element pointer of the same
      // name within this branch.
      std::int32_t startKind = 1, endKind = 1;
      std::u16string name, text;
      if (frame::Succeeded(tag->get_TagInformation(information.Put())) && information) {
        information->get_StartKind(&startKind);
        information->get_EndKind(&endKind);
        information->get_Name(&name);
      }
      tag->get_TagText(&text);
      auto piece = std::make_shared<CTagLabelPiece>(std::move(text), std::move(name), startKind == 2, endKind == 2,
                                                    false);
      piece->position = position;
      pieces.push_back(std::move(piece));
    } else if (text) {
      std::u16string value;
      text->get_Text(&value);
      auto piece = markup::MakeTextPiece(std::move(value));
      piece->position = position;
      pieces.push_back(std::move(piece));
    } else {
      continue;
    }
    // Reached only when a piece was added, which keeps both lists equally long.
    sides_.push_back(side);
  }
  // The walk ends normally on a success code other than S_OK or on a null element. A failure, that
  // of GoToStart included, is thrown, so that a document read in part is never checked as if it
  // were whole.
  if (frame::Failed(walked)) {
    std::optional<platform::ErrorInfo> reason = platform::TakeThreadErrorInfo();
    throw frame::Win32FilterException(reason ? platform::CodePages::ToUtf8(reason->description)
                                             : "the saved copy of the document cannot be read");
  }
}

// Markup and untranslated text go to both lists, sharing one piece; translated segments give their
// source to one and their target to the other. With "Open" translated as "Ouvrir" inside one tag
// pair, both lists get the tags, but each gets only its own text.
void Win32BinaryVerifier::SplitSides() {
  source_.clear();
  target_.clear();
  // The source side from the binary replaces what the document has.
  auto toSource = [&](const markup::LabelPiecePtr& piece) {
    if (!sourceFromBinary_) source_.push_back(piece);
  };
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    markup::LabelPiecePtr& piece = pieces_[i];
    switch (sides_[i]) {
      case Side::kMarkup:
      case Side::kUntranslatedSource:
        // Must come before the move in the next statement, which leaves `piece` null.
        toSource(piece);
        target_.push_back(std::move(piece));
        break;
      case Side::kSource:
        toSource(piece);
        break;
      case Side::kSourceOfEmptyTranslation: {
        // A translation to nothing: an empty translated text where it stands.
        auto empty = markup::MakeTextPiece(u"");
        // The mark tells the text checks that this emptiness is a translation. Without it the
        // label would pass as one that was empty from the start.
        empty->segmentText = 1;
        empty->position = piece->position;
        toSource(piece);
        target_.push_back(std::move(empty));
        break;
      }
      case Side::kTarget:
        if (piece->PieceKind() == markup::CLabelPiece::Kind::Text)
          static_cast<markup::CTextLabelPiece&>(*piece).segmentText = 1;
        target_.push_back(std::move(piece));
        break;
    }
  }
  // Every piece is in its side's list now.
  pieces_.clear();
  sides_.clear();
}

// Opens the binary, lists its resources, extracts them and builds the tags a document of it should
// have, each step using what the one before left in the reader. The resulting source side holds
// tags only, no texts, which is enough because the comparisons look at tags alone.
void Win32BinaryVerifier::SourceFromBinary() {
  // The models live until the checks are done: the source side refers to
  // their pieces instead of copying them.
  sourceModels_ = std::make_unique<image::CResourceParserImpl>();
  image::CResourceParserImpl& reader = *sourceModels_;
  if (frame::Failed(reader.InitialiseParserSettings(sourceBinaryPath_)))
    throw frame::Win32FilterException("the source binary cannot be opened");
  reader.EnumerateResources();
  if (frame::Failed(forward::ExtractResources(reader, false)))
    throw frame::Win32FilterException("the source binary cannot be read");
  backward::TagPieceList expected;
  backward::CResourceVerifier::BuildExpectedTags(reader.Resources(), expected,
                                                 backward::CResourceVerifier::ExpectedPieces::Referred);
  source_.clear();
  source_.reserve(expected.size());
  // The cast only fits the list's type. The pieces are still those of the models and are not to be
  // changed through source_.
  for (auto& tag : expected) source_.push_back(std::const_pointer_cast<CTagLabelPiece>(tag));
}

// Goes from coarse to fine and stops at the first stage that fails, because one lost group or
// resource would otherwise come back as a finding for each tag in it. Order, balance and texts of
// the target come first, then the comparisons with the source. The result is true when a check
// failed.
bool Win32BinaryVerifier::RunChecks(frame::IReportSink& sink) {
  CFindingReporter reporter(&sink);
  // The keys are views of texts in source_, so that list must not change before the checks are
  // over.
  const TagCounts sourceCounts = CountStartTags(source_);
  bool failed = CTagChecker(reporter, &sourceCounts).CheckTagOrder(target_);
  if (!failed) failed = CTagChecker(reporter).CheckTagBalance(target_);
  if (!failed) failed = CTextChecker(reporter, &sourceCounts).CheckTexts(target_);

  const TagList source = StartAndEndTags(source_), target = StartAndEndTags(target_);
  const CGroupSpans sourceGroups(source), targetGroups(target);
  CTagChecker checker(reporter);
  // One comparison of the tags `keep` chooses from both sides, with its
  // order check when it passed.
  auto compare = [&](auto keep, const CTagLabelPiece* anchor, bool withOrder, int group = markup::kNoGroup) {
    if (failed) return;
    const TagList s = Filter(sourceGroups.Of(group), keep), t = Filter(targetGroups.Of(group), keep);
    failed = checker.Compare(s, t, anchor, kError);
    if (!failed && withOrder) failed = checker.CheckOrder(s, t, kError);
  };
  // Makes sure both sides have the same groups before anything is compared by group; a group
  // absent on one side would give an empty span there.
  compare([](const CTagLabelPiece& t) { return markup::IsResourcesStartTag(t) || markup::IsGroupStartTag(t); },
          nullptr, false);

  // Menus: the menu resources, then each one's popups and popup items.
  auto isMenuResource = [](const CTagLabelPiece& t) { return markup::IsMenuStartTag(t) && HasIdAttribute(t); };
  compare([&](const CTagLabelPiece& t) { return markup::IsMenusStartTag(t) || isMenuResource(t); }, nullptr, true,
          markup::kMenusGroup);
  // Pairs resources by the text of their start tags, not by place, and puts findings on the target
  // partner. One failing resource does not stop the others, so the user sees all differences at
  // this stage; only afterwards is the whole stage marked as failed.
  auto compareResources = [&](int group, auto opens, auto ends, auto keep) {
    if (failed) return;
    const auto sourceResources = ResourcesOf(sourceGroups.Of(group), opens, ends);
    const auto targetResources = ResourcesOf(targetGroups.Of(group), opens, ends);
    const auto partners = ByStartTag(targetResources);
    bool anyFailed = false;
    for (const TagList& resource : sourceResources) {
      const auto found = partners.find(resource.front()->tagText);
      if (found == partners.end()) continue;  // the resource comparison reported it
      const TagList* partner = found->second;
      anyFailed = checker.Compare(Filter(resource, keep), Filter(*partner, keep), partner->front(), kError) ||
                  anyFailed;
    }
    failed = anyFailed;
  };
  compareResources(markup::kMenusGroup, isMenuResource, [](const CTagLabelPiece& t) { return markup::IsMenusEndTag(t); },
                   [&](const CTagLabelPiece& t) {
                     // Popups and items without an id are compared here within their own menu.
                     // Items that have an id are left to the comparison of all tags at the end.
                     return isMenuResource(t) || (IsStart(t) && !HasIdAttribute(t) &&
                                                  (markup::IsMenuStartTag(t) || markup::IsItemStartTag(t)));
                   });

  // Dialogs: the dialog resources, then the tags of each dialog.
  auto isDialog = [](const CTagLabelPiece& t) { return markup::IsDialogStartTag(t) && !markup::IsDialogsStartTag(t); };
  compare([](const CTagLabelPiece& t) { return markup::IsDialogStartTag(t); }, nullptr, true, markup::kDialogsGroup);
  compareResources(markup::kDialogsGroup, isDialog,
                   [](const CTagLabelPiece& t) { return markup::IsDialogEndTag(t) && !markup::IsDialogsEndTag(t); },
                   [](const CTagLabelPiece&) { return true; });

  compare([](const CTagLabelPiece& t) { return markup::IsStringStartTag(t); }, nullptr, true,
          markup::kStringTableGroup);
  auto isVersionField = [](const CTagLabelPiece& t) { return markup::IsVersionFieldStartTag(t); };
  compare(isVersionField, nullptr, true, markup::kVersionInfoGroup);
  const TagList versionTags = Filter(targetGroups.Of(markup::kVersionInfoGroup), isVersionField);
  // The last comparison takes every start and end tag, and so covers what the filters above left
  // out, such as end tags and menu items with an id. Findings without a better place go on the
  // first version field of the target.
  compare([](const CTagLabelPiece&) { return true; }, versionTags.empty() ? nullptr : versionTags.front(), true);

  // Runs whether or not a check failed. What the combo-box and inline checks report comes after it
  // and is not thinned out.
  RemoveRepeatedFindings(sink);
  if (!failed) {
    // Made without the source counts, which only the duplicate check in CheckTexts uses. The
    // inline comparison runs only here because it pairs labels by position and needs the equal tag
    // structure that the comparisons above have established.
    CTextChecker texts(reporter);
    texts.CheckComboBoxes(target_);
    failed = texts.CompareInlineTags(source_, target_);
  }
  // Placed on the last start or end tag of the target, or at an all-zero position when there is
  // none.
  if (failed) reporter.Report(kIncomplete, kNotice, kNumberIncomplete, target.empty() ? PiecePosition{} : target.back()->position);
  return failed;
}

void Win32BinaryVerifier::RemoveRepeatedFindings(frame::IReportSink& sink) const {
  // Only a finding that repeats another one (the same text on the same
  // element) goes; of the two the later stays. Different findings on one
  // element all stay.
  struct Seen {
    std::u16string text;
    std::int32_t line, column;
    bool operator==(const Seen&) const = default;
  };
  struct SeenHash {
    std::size_t operator()(const Seen& s) const {
      return std::hash<std::u16string>()(s.text) ^ (static_cast<std::size_t>(s.line) << 20) ^
             static_cast<std::size_t>(s.column);
    }
  };
  std::unordered_set<Seen, SeenHash> seen;
  std::int32_t count = 0;
  sink.get_MessageCount(&count);
  // Goes backwards so that the later of two equal findings is met first and stays, and so that a
  // removal does not shift the indices still to be visited. With A, B, A the message at index 0
  // goes.
  for (std::int32_t i = count - 1; i >= 0; --i) {
    Seen message{{}, 0, 0};
    std::int32_t rank = 0;
    // A message that cannot be read is left in place. The rank is fetched but not compared, so
    // equal text at an equal place counts as a repeat whatever its rank.
    if (frame::Failed(sink.GetMessage(i, &message.text, &message.line, &message.column, &rank))) continue;
    if (!seen.insert(std::move(message)).second) sink.RemoveMessage(i);
  }
}

HRESULT CreateWin32BinaryVerifier(const frame::IID& iid, void** object) {
  return frame::CreateComponent<Win32BinaryVerifier>(iid, object);
}

}  // namespace verifier
