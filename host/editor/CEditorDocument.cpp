#include "host/editor/CEditorDocument.h"

#include <algorithm>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentBytes.h"
#include "host/document/DocumentReader.h"
#include "platform/AtomicFile.h"
#include "platform/CodePages.h"
#include "platform/ErrorInfo.h"
#include "platform/FileSystem.h"

namespace host {

using frame::HRESULT;

// The places of offsets of a file, asked for in the order of the file: one
// walk over its bytes answers them all. CR, LF and CR LF each end a line; a
// column counts characters (bytes that are not UTF-8 continuation bytes),
// the byte order mark not among them.
class CPlaceCounter {
 public:
  explicit CPlaceCounter(std::string_view bytes) : bytes_(bytes) { Restart(); }

  std::pair<std::int32_t, std::int32_t> PlaceOf(std::size_t offset) {
    if (offset < at_) Restart();  // not in order: count again from the start
    std::int32_t line = line_, column = column_;
    const std::size_t end = std::min(offset, bytes_.size());
    for (std::size_t at = at_; at < end; ++at) {
      const char c = bytes_[at];
      if (c == '\r' || (c == '\n' && !(at > 0 && bytes_[at - 1] == '\r'))) {
        ++line;
        column = 1;
      } else if (c != '\n' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column;
      }
    }
    at_ = std::max(at_, end);
    line_ = line;
    column_ = column;
    return {line_, column_};
  }

  ElementPosition PositionOf(const ElementSpan& span) {
    const auto [startLine, startColumn] = PlaceOf(span.first);
    const auto [endLine, endColumn] = PlaceOf(span.last);
    return {startLine, startColumn, endLine, endColumn};
  }

 private:
  void Restart() {
    at_ = bytes_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    line_ = 1;
    column_ = 1;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::int32_t line_ = 1;
  std::int32_t column_ = 1;
};

namespace {

// How much of the file a pass over it reads before it lets go of what it
// passed.
constexpr std::size_t kForgetStep = std::size_t{1} << 20;

// What every element answers: its kind and its place.
template <class... Interfaces>
class CPlacedElement : public frame::ComObject<frame::IDocumentElement, Interfaces...> {
 public:
  CPlacedElement(std::int32_t kind, const ElementPosition& position) : kind_(kind), position_(position) {}
  HRESULT get_Kind(std::int32_t* kind) override {
    if (!kind) return frame::E_POINTER;
    *kind = kind_;
    return frame::S_OK;
  }
  HRESULT GetPosition(std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d) override {
    if (!a || !b || !c || !d) return frame::E_POINTER;
    *a = position_[0];
    *b = position_[1];
    *c = position_[2];
    *d = position_[3];
    return frame::S_OK;
  }

 private:
  std::int32_t kind_;
  ElementPosition position_;
};

// A tag element answers for its tag's information too: one object per tag.
class CTagElement final : public CPlacedElement<frame::IDocumentTagElement, frame::ITagInformation> {
 public:
  CTagElement(const ElementPosition& position, std::shared_ptr<const DocumentTag> tag)
      : CPlacedElement(frame::kElementTag, position), tag_(std::move(tag)) {}
  HRESULT get_TagInformation(frame::ITagInformation** information) override {
    if (!information) return frame::E_POINTER;
    AddRef();
    *information = this;
    return frame::S_OK;
  }
  HRESULT get_TagText(std::u16string* text) override {
    if (!text) return frame::E_POINTER;
    *text = tag_->text;
    return frame::S_OK;
  }
  HRESULT get_StartKind(std::int32_t* kind) override { return Kind(DocumentTagKind::kStart, kind); }
  HRESULT get_EndKind(std::int32_t* kind) override { return Kind(DocumentTagKind::kEnd, kind); }
  HRESULT get_Name(std::u16string* name) override {
    if (!name) return frame::E_POINTER;
    *name = tag_->name;
    return frame::S_OK;
  }

 private:
  HRESULT Kind(DocumentTagKind which, std::int32_t* kind) const {
    if (!kind) return frame::E_POINTER;
    *kind = tag_->kind == which ? 2 : 1;
    return frame::S_OK;
  }
  std::shared_ptr<const DocumentTag> tag_;
};

class CTextElement final : public CPlacedElement<frame::IDocumentTextElement> {
 public:
  CTextElement(const ElementPosition& position, std::shared_ptr<const DocumentText> text)
      : CPlacedElement(frame::kElementText, position), text_(std::move(text)) {}
  HRESULT get_Text(std::u16string* text) override {
    if (!text) return frame::E_POINTER;
    *text = text_->text;
    return frame::S_OK;
  }

 private:
  std::shared_ptr<const DocumentText> text_;
};

template <class Element>
frame::IDocumentElement* Made(frame::ComPtr<Element> element) {
  return element.Detach();
}

// The element of child `index` of a segment's source or target; it shares
// the segment.
frame::IDocumentElement* MakeChild(const std::shared_ptr<const PlacedSegment>& placed, bool target, std::size_t index) {
  const SegmentPiece& piece = (target ? *placed->segment.target : placed->segment.source)[index];
  const ElementPosition& position = (target ? placed->target : placed->source)[index];
  if (const auto* tag = std::get_if<DocumentTag>(&piece))
    return Made(frame::MakeObject<CTagElement>(position, std::shared_ptr<const DocumentTag>(placed, tag)));
  return Made(frame::MakeObject<CTextElement>(
      position, std::shared_ptr<const DocumentText>(placed, &std::get<DocumentText>(piece))));
}

// A part of a segment is the collection of its children too: one object
// per part. Asked for children of another kind, it gives an empty part.
class CSegmentPart final : public frame::ComObject<frame::ISegmentPart, frame::IElementCollection> {
 public:
  CSegmentPart(std::shared_ptr<const PlacedSegment> placed, bool target, bool empty = false)
      : placed_(std::move(placed)), target_(target), count_(empty ? 0 : (target ? placed_->target : placed_->source).size()) {}
  HRESULT Children(std::int32_t kind, frame::IElementCollection** children) override {
    if (!children) return frame::E_POINTER;
    if ((kind != frame::kElementPartChild) == (count_ == 0)) {
      AddRef();
      *children = this;
    } else {
      *children = frame::MakeObject<CSegmentPart>(placed_, target_, kind != frame::kElementPartChild).Detach();
    }
    return frame::S_OK;
  }
  HRESULT get_Count(std::int32_t* count) override {
    if (!count) return frame::E_POINTER;
    *count = static_cast<std::int32_t>(count_);
    return frame::S_OK;
  }
  HRESULT Item(std::int32_t index, frame::IDocumentElement** element) override {
    if (!element) return frame::E_POINTER;
    *element = nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= count_) return frame::E_INVALIDARG;
    *element = MakeChild(placed_, target_, static_cast<std::size_t>(index));
    return frame::S_OK;
  }

 private:
  std::shared_ptr<const PlacedSegment> placed_;
  bool target_;
  std::size_t count_;
};

class CSegmentElement final : public CPlacedElement<frame::IDocumentSegmentElement> {
 public:
  explicit CSegmentElement(std::shared_ptr<const PlacedSegment> placed)
      : CPlacedElement(frame::kElementSegment, placed->position), placed_(std::move(placed)) {}
  HRESULT get_SourcePart(frame::ISegmentPart** part) override { return Part(false, part); }
  /// S_FALSE and no part for a segment that is not translated yet.
  HRESULT get_TargetPart(frame::ISegmentPart** part) override { return Part(true, part); }

 private:
  HRESULT Part(bool target, frame::ISegmentPart** part) {
    if (!part) return frame::E_POINTER;
    *part = nullptr;
    if (target && !placed_->showTarget) return frame::S_FALSE;
    *part = frame::MakeObject<CSegmentPart>(placed_, target).Detach();
    return frame::S_OK;
  }

  std::shared_ptr<const PlacedSegment> placed_;
};

HRESULT WithErrorInfo(const CDocumentError& e) {
  platform::SetThreadErrorInfo({platform::CodePages::FromUtf8(e.what()), u"", frame::IEditorDocument::kIid});
  return frame::E_FAIL;
}

}  // namespace

CEditorDocument::~CEditorDocument() = default;

frame::ComPtr<CEditorDocument> CEditorDocument::Open(const std::string& path) {
  frame::ComPtr<CEditorDocument> opened(new CEditorDocument());
  std::optional<platform::ImageBytes> bytes = MapDocument(path);
  if (!bytes) throw CDocumentError::ForLastError(path, "read the document");
  opened->bytes_ = std::move(*bytes);
  opened->path_ = path;
  // The header alone: a host asks a document for its source before it
  // walks it, and most runs stop there.
  opened->header_ = DocumentEventReader(opened->Bytes(), path).Header();
  return opened;
}

HRESULT CEditorDocument::get_SourceFileName(std::u16string* name) {
  if (!name) return frame::E_POINTER;
  const std::u16string& path = sourceOverride_ ? *sourceOverride_ : header_.sourcePath;
  const std::size_t slash = path.find_last_of(u"/\\");
  *name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  return frame::S_OK;
}

HRESULT CEditorDocument::get_SourceBinaryPath(std::u16string* path) {
  if (!path) return frame::E_POINTER;
  *path = sourceOverride_ ? *sourceOverride_ : header_.sourcePath;
  return frame::S_OK;
}

HRESULT CEditorDocument::SaveCopyAs(const std::u16string& name) {
  // A copy for a plug-in to read, not the user's document: whole or absent
  // under its name, but not flushed to disk, which would cost more than
  // reading it.
  const auto view = bytes_.View();
  const bool saved = platform::WriteFileAtomically(
      platform::CodePages::ToUtf8(name), [&](platform::AtomicFile& file) { return file.Write(view.data(), view.size()); },
      platform::CopyDurability::Scratch);
  // The copy is read in place of the document: the pages of the document
  // that the write looked at can go until someone reads it again.
  bytes_.Forget(view.size());
  return saved ? frame::S_OK : frame::E_FAIL;
}

HRESULT CEditorDocument::GoToStart() {
  walkStarted_ = true;
  segment_.reset();
  places_ = std::make_unique<CPlaceCounter>(Bytes());
  forgotten_ = 0;
  try {
    reader_ = std::make_unique<DocumentEventReader>(Bytes(), path_);
    return frame::S_OK;
  } catch (const CDocumentError& e) {
    reader_.reset();
    return WithErrorInfo(e);
  }
}

HRESULT CEditorDocument::NextElement(std::int32_t selector, frame::IDocumentElement** element) {
  if (!element) return frame::E_POINTER;
  *element = nullptr;
  if (!walkStarted_)
    if (const HRESULT hr = GoToStart(); frame::Failed(hr)) return hr;
  // The children of the segment read last come first, source then target.
  if (segment_ && selector != frame::kSegmentsOnly) {
    const std::size_t sources = segment_->source.size();
    const std::size_t count = sources + (segment_->showTarget ? segment_->target.size() : 0);
    if (childAt_ < count) {
      const bool target = childAt_ >= sources;
      *element = MakeChild(segment_, target, target ? childAt_ - sources : childAt_);
      ++childAt_;
      return frame::S_OK;
    }
  }
  segment_.reset();
  while (reader_) {
    DocumentEvent* event;
    try {
      event = reader_->Next();
    } catch (const CDocumentError& e) {
      reader_.reset();
      return WithErrorInfo(e);
    }
    if (!event) break;
    const EventSpans& spans = reader_->Spans();
    // The walk reads the file once, in order: the bytes behind it can go,
    // a mebibyte at a time.
    if (spans.element.first - forgotten_ >= kForgetStep) {
      forgotten_ = spans.element.first;
      bytes_.Forget(forgotten_);
    }
    if (auto* tag = std::get_if<DocumentTag>(event)) {
      const ElementPosition position = places_->PositionOf(spans.element);
      if (selector == frame::kSegmentsOnly) continue;
      *element = Made(frame::MakeObject<CTagElement>(position, std::make_shared<const DocumentTag>(std::move(*tag))));
      return frame::S_OK;
    }
    if (auto* text = std::get_if<DocumentText>(event)) {
      const ElementPosition position = places_->PositionOf(spans.element);
      if (selector == frame::kSegmentsOnly) continue;
      *element = Made(frame::MakeObject<CTextElement>(position, std::make_shared<const DocumentText>(std::move(*text))));
      return frame::S_OK;
    }
    // The places are counted in the order of the file: the segment's start,
    // its children, then its end.
    auto placed = std::make_shared<PlacedSegment>();
    const auto [startLine, startColumn] = places_->PlaceOf(spans.element.first);
    for (const ElementSpan& span : spans.source) placed->source.push_back(places_->PositionOf(span));
    for (const ElementSpan& span : spans.target) placed->target.push_back(places_->PositionOf(span));
    const auto [endLine, endColumn] = places_->PlaceOf(spans.element.last);
    placed->position = {startLine, startColumn, endLine, endColumn};
    placed->segment = std::move(std::get<DocumentSegment>(*event));
    // A document shown untranslated has no target part nor children to walk.
    placed->showTarget = placed->segment.target.has_value() && !untranslated_;
    segment_ = std::move(placed);
    childAt_ = 0;
    *element = Made(frame::MakeObject<CSegmentElement>(segment_));
    return frame::S_OK;
  }
  reader_.reset();
  places_.reset();
  return frame::S_FALSE;
}

void CEditorDocument::IndexSegments() {
  if (segmentPlaces_) return;
  std::vector<std::pair<std::array<std::int32_t, 2>, std::array<std::int32_t, 2>>> places;
  CPlaceCounter counter(Bytes());
  DocumentEventReader reader(Bytes(), path_);
  translatedSegments_ = 0;
  reviewPlaces_.clear();
  while (DocumentEvent* event = reader.Next()) {
    const auto* segment = std::get_if<DocumentSegment>(event);
    if (!segment) continue;
    if (segment->target) ++translatedSegments_;
    const auto [startLine, startColumn] = counter.PlaceOf(reader.Spans().element.first);
    const auto [endLine, endColumn] = counter.PlaceOf(reader.Spans().element.last);
    places.push_back({{startLine, startColumn}, {endLine, endColumn}});
    if (segment->review) reviewPlaces_.push_back({startLine, startColumn, endLine, endColumn});
  }
  segmentPlaces_ = std::move(places);
}

const std::vector<ElementPosition>& CEditorDocument::ReviewPlaces() {
  // Marks for review are rare: a document whose bytes do not even hold the
  // attribute's name has none, and is not read a second time to find that.
  if (!BytesHold("review")) return reviewPlaces_;
  IndexSegments();
  return reviewPlaces_;
}

bool CEditorDocument::BytesHold(std::string_view word) const {
  // A mebibyte at a time, each piece reaching as far into the next as a
  // word can stand across them, and letting go of what it passed.
  const std::string_view bytes = Bytes();
  for (std::size_t at = 0; at < bytes.size(); at += kForgetStep) {
    if (bytes.substr(at, kForgetStep + word.size() - 1).find(word) != std::string_view::npos) return true;
    bytes_.Forget(at + kForgetStep);
  }
  return false;
}

std::size_t CEditorDocument::TranslatedSegmentCount() {
  IndexSegments();
  return translatedSegments_;
}

std::optional<std::size_t> CEditorDocument::SegmentAt(std::int32_t line, std::int32_t column) {
  IndexSegments();
  // The segments stand one after the other: the last one starting at or
  // before the place is the only one that can hold it.
  const std::array<std::int32_t, 2> place{line, column};
  const auto& segments = *segmentPlaces_;
  auto after = std::upper_bound(segments.begin(), segments.end(), place,
                                [](const auto& p, const auto& segment) { return p < segment.first; });
  if (after == segments.begin()) return std::nullopt;
  const auto& candidate = *(after - 1);
  if (place <= candidate.second) return static_cast<std::size_t>(after - 1 - segments.begin());
  return std::nullopt;
}

}  // namespace host
