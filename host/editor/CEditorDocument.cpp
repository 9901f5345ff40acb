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

namespace {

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
    for (; at_ < offset && at_ < bytes_.size(); ++at_) {
      const char c = bytes_[at_];
      if (c == '\r' || (c == '\n' && !(at_ > 0 && bytes_[at_ - 1] == '\r'))) {
        ++line_;
        column_ = 1;
      } else if (c != '\n' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column_;
      }
    }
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

class CTagInformation final : public frame::ComObject<frame::ITagInformation> {
 public:
  explicit CTagInformation(const DocumentTag& tag) : tag_(tag) {}
  HRESULT get_StartKind(std::int32_t* kind) override { return Kind(DocumentTagKind::kStart, kind); }
  HRESULT get_EndKind(std::int32_t* kind) override { return Kind(DocumentTagKind::kEnd, kind); }
  HRESULT get_Name(std::u16string* name) override {
    if (!name) return frame::E_POINTER;
    *name = tag_.name;
    return frame::S_OK;
  }

 private:
  HRESULT Kind(DocumentTagKind which, std::int32_t* kind) const {
    if (!kind) return frame::E_POINTER;
    *kind = tag_.kind == which ? 2 : 1;
    return frame::S_OK;
  }
  DocumentTag tag_;
};

class CTagElement final : public frame::ComObject<frame::IDocumentElement, frame::IDocumentTagElement> {
 public:
  CTagElement(frame::ComPtr<CEditorDocument> document, const CEditorDocument::Element& element, const DocumentTag& tag)
      : document_(std::move(document)), element_(element), tag_(tag) {}
  HRESULT get_Kind(std::int32_t* kind) override { return KindOut(element_, kind); }
  HRESULT GetPosition(std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d) override {
    return PositionOut(element_, a, b, c, d);
  }
  HRESULT get_TagInformation(frame::ITagInformation** information) override {
    if (!information) return frame::E_POINTER;
    *information = frame::MakeObject<CTagInformation>(tag_).Detach();
    return frame::S_OK;
  }
  HRESULT get_TagText(std::u16string* text) override {
    if (!text) return frame::E_POINTER;
    *text = tag_.text;
    return frame::S_OK;
  }

  static HRESULT KindOut(const CEditorDocument::Element& element, std::int32_t* kind) {
    if (!kind) return frame::E_POINTER;
    *kind = element.kind;
    return frame::S_OK;
  }
  static HRESULT PositionOut(const CEditorDocument::Element& element, std::int32_t* a, std::int32_t* b,
                             std::int32_t* c, std::int32_t* d) {
    if (!a || !b || !c || !d) return frame::E_POINTER;
    *a = element.position[0];
    *b = element.position[1];
    *c = element.position[2];
    *d = element.position[3];
    return frame::S_OK;
  }

 private:
  frame::ComPtr<CEditorDocument> document_;
  CEditorDocument::Element element_;
  const DocumentTag& tag_;
};

class CTextElement final : public frame::ComObject<frame::IDocumentElement, frame::IDocumentTextElement> {
 public:
  CTextElement(frame::ComPtr<CEditorDocument> document, const CEditorDocument::Element& element,
               const DocumentText& text)
      : document_(std::move(document)), element_(element), text_(text) {}
  HRESULT get_Kind(std::int32_t* kind) override { return CTagElement::KindOut(element_, kind); }
  HRESULT GetPosition(std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d) override {
    return CTagElement::PositionOut(element_, a, b, c, d);
  }
  HRESULT get_Text(std::u16string* text) override {
    if (!text) return frame::E_POINTER;
    *text = text_.text;
    return frame::S_OK;
  }

 private:
  frame::ComPtr<CEditorDocument> document_;
  CEditorDocument::Element element_;
  const DocumentText& text_;
};

// The children of one part of a segment, as elements.
class CElementCollection final : public frame::ComObject<frame::IElementCollection> {
 public:
  CElementCollection(frame::ComPtr<CEditorDocument> document, std::vector<CEditorDocument::Element> children)
      : document_(std::move(document)), children_(std::move(children)) {}
  HRESULT get_Count(std::int32_t* count) override {
    if (!count) return frame::E_POINTER;
    *count = static_cast<std::int32_t>(children_.size());
    return frame::S_OK;
  }
  HRESULT Item(std::int32_t index, frame::IDocumentElement** element) override;

 private:
  frame::ComPtr<CEditorDocument> document_;
  std::vector<CEditorDocument::Element> children_;
};

}  // namespace

// A part child's element: the piece of the segment it stands for.
frame::ComPtr<frame::IDocumentElement> MakeElementObject(const frame::ComPtr<CEditorDocument>& document,
                                                         const CEditorDocument::Element& element);

class CSegmentPart final : public frame::ComObject<frame::ISegmentPart> {
 public:
  CSegmentPart(frame::ComPtr<CEditorDocument> document, std::vector<CEditorDocument::Element> children)
      : document_(std::move(document)), children_(std::move(children)) {}
  HRESULT Children(std::int32_t kind, frame::IElementCollection** children) override {
    if (!children) return frame::E_POINTER;
    std::vector<CEditorDocument::Element> chosen;
    if (kind == frame::kElementPartChild) chosen = children_;
    *children = frame::MakeObject<CElementCollection>(document_, std::move(chosen)).Detach();
    return frame::S_OK;
  }

 private:
  frame::ComPtr<CEditorDocument> document_;
  std::vector<CEditorDocument::Element> children_;
};

class CSegmentElement final : public frame::ComObject<frame::IDocumentElement, frame::IDocumentSegmentElement> {
 public:
  CSegmentElement(frame::ComPtr<CEditorDocument> document, const CEditorDocument::Element& element)
      : document_(std::move(document)), element_(element) {}
  HRESULT get_Kind(std::int32_t* kind) override { return CTagElement::KindOut(element_, kind); }
  HRESULT GetPosition(std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d) override {
    return CTagElement::PositionOut(element_, a, b, c, d);
  }
  HRESULT get_SourcePart(frame::ISegmentPart** part) override { return Part(false, part); }
  /// S_FALSE and no part for a segment that is not translated yet.
  HRESULT get_TargetPart(frame::ISegmentPart** part) override { return Part(true, part); }

 private:
  HRESULT Part(bool target, frame::ISegmentPart** part) {
    if (!part) return frame::E_POINTER;
    *part = nullptr;
    const auto& segment = std::get<DocumentSegment>(document_->Document().events[element_.event]);
    if (target && (!segment.target || document_->untranslated_)) return frame::S_FALSE;
    // The part's children follow the segment in the walk, source first.
    const std::size_t sourceCount = segment.source.size();
    const std::size_t first = element_.segmentWalkAt + 1 + (target ? sourceCount : 0);
    const std::size_t count = target ? segment.target->size() : sourceCount;
    std::vector<CEditorDocument::Element> children(document_->elements_.begin() + first,
                                                   document_->elements_.begin() + first + count);
    *part = frame::MakeObject<CSegmentPart>(document_, std::move(children)).Detach();
    return frame::S_OK;
  }

  frame::ComPtr<CEditorDocument> document_;
  CEditorDocument::Element element_;
};

frame::ComPtr<frame::IDocumentElement> MakeElementObject(const frame::ComPtr<CEditorDocument>& document,
                                                         const CEditorDocument::Element& element) {
  frame::IDocumentElement* made;
  if (element.kind == frame::kElementSegment)
    made = frame::MakeObject<CSegmentElement>(document, element).Detach();
  else if (element.tag)
    made = frame::MakeObject<CTagElement>(document, element, *element.tag).Detach();
  else
    made = frame::MakeObject<CTextElement>(document, element, *element.text).Detach();
  return frame::ComPtr<frame::IDocumentElement>::Attach(made);
}

namespace {
HRESULT CElementCollection::Item(std::int32_t index, frame::IDocumentElement** element) {
  if (!element) return frame::E_POINTER;
  *element = nullptr;
  if (index < 0 || static_cast<std::size_t>(index) >= children_.size()) return frame::E_INVALIDARG;
  *element = MakeElementObject(document_, children_[static_cast<std::size_t>(index)]).Detach();
  return frame::S_OK;
}
}  // namespace

frame::ComPtr<CEditorDocument> CEditorDocument::Open(const std::string& path) {
  frame::ComPtr<CEditorDocument> opened(new CEditorDocument());
  std::optional<platform::ImageBytes> bytes = MapDocument(path);
  if (!bytes) throw CDocumentError::ForLastError(path, "read the document");
  opened->bytes_ = std::move(*bytes);
  opened->path_ = path;
  // The header alone: a host asks a document for its source before it
  // walks it, and most runs stop there.
  struct HeaderRead {};
  try {
    ReadDocumentEvents(
        opened->Bytes(), path,
        [&](const CBilingualDocument& header) {
          opened->document_.sourcePath = header.sourcePath;
          opened->document_.targetLanguage = header.targetLanguage;
          throw HeaderRead{};
        },
        [](DocumentEvent&&) {});
  } catch (const HeaderRead&) {
  }
  return opened;
}

void CEditorDocument::ReadElements() {
  if (elementsRead_) return;
  std::vector<EventSpans> spans;
  document_ = ReadDocumentWithSpans(Bytes(), path_, spans);
  Index(spans);
  elementsRead_ = true;
}

void CEditorDocument::Index(const std::vector<EventSpans>& spans) {
  CPlaceCounter lines(Bytes());
  elements_.reserve(document_.events.size() * 2);
  for (std::size_t i = 0; i < document_.events.size(); ++i) {
    const DocumentEvent& event = document_.events[i];
    Element element;
    element.event = i;
    if (!std::holds_alternative<DocumentSegment>(event)) element.position = lines.PositionOf(spans[i].element);
    if (const auto* tag = std::get_if<DocumentTag>(&event)) {
      element.kind = frame::kElementTag;
      element.tag = tag;
      elements_.push_back(element);
      continue;
    }
    if (const auto* text = std::get_if<DocumentText>(&event)) {
      element.kind = frame::kElementText;
      element.text = text;
      elements_.push_back(element);
      continue;
    }
    const auto& segment = std::get<DocumentSegment>(event);
    element.kind = frame::kElementSegment;
    element.segmentWalkAt = elements_.size();
    segmentElements_.push_back(elements_.size());
    // The places are counted in the order of the file: the segment's start,
    // its children, then its end.
    const auto [startLine, startColumn] = lines.PlaceOf(spans[i].element.first);
    element.position[0] = startLine;
    element.position[1] = startColumn;
    elements_.push_back(element);
    auto addChildren = [&](const SegmentPieces& pieces, const std::vector<ElementSpan>& childSpans, bool target) {
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        Element child;
        child.event = i;
        child.inTarget = target;
        child.position = lines.PositionOf(childSpans[k]);
        if (const auto* tag = std::get_if<DocumentTag>(&pieces[k])) {
          child.kind = frame::kElementTag;
          child.tag = tag;
        } else {
          child.kind = frame::kElementText;
          child.text = &std::get<DocumentText>(pieces[k]);
        }
        elements_.push_back(child);
      }
    };
    addChildren(segment.source, spans[i].source, false);
    if (segment.target) addChildren(*segment.target, spans[i].target, true);
    const auto [endLine, endColumn] = lines.PlaceOf(spans[i].element.last);
    elements_[element.segmentWalkAt].position[2] = endLine;
    elements_[element.segmentWalkAt].position[3] = endColumn;
  }
}

HRESULT CEditorDocument::get_SourceFileName(std::u16string* name) {
  if (!name) return frame::E_POINTER;
  const std::u16string& path = sourceOverride_ ? *sourceOverride_ : document_.sourcePath;
  const std::size_t slash = path.find_last_of(u"/\\");
  *name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  return frame::S_OK;
}

HRESULT CEditorDocument::get_SourceBinaryPath(std::u16string* path) {
  if (!path) return frame::E_POINTER;
  *path = sourceOverride_ ? *sourceOverride_ : document_.sourcePath;
  return frame::S_OK;
}

HRESULT CEditorDocument::SaveCopyAs(const std::u16string& name) {
  const auto view = bytes_.View();
  const bool saved = platform::WriteFileAtomically(
      platform::CodePages::ToUtf8(name), [&](platform::AtomicFile& file) { return file.Write(view.data(), view.size()); });
  return saved ? frame::S_OK : frame::E_FAIL;
}

HRESULT CEditorDocument::GoToStart() {
  if (const HRESULT hr = ReadElementsForWalk(); frame::Failed(hr)) return hr;
  walkAt_ = 0;
  return frame::S_OK;
}

HRESULT CEditorDocument::ReadElementsForWalk() {
  try {
    ReadElements();
    return frame::S_OK;
  } catch (const CDocumentError& e) {
    platform::SetThreadErrorInfo({platform::CodePages::FromUtf8(e.what()), u"", frame::IEditorDocument::kIid});
    return frame::E_FAIL;
  }
}

HRESULT CEditorDocument::NextElement(std::int32_t selector, frame::IDocumentElement** element) {
  if (!element) return frame::E_POINTER;
  *element = nullptr;
  if (const HRESULT hr = ReadElementsForWalk(); frame::Failed(hr)) return hr;
  while (walkAt_ < elements_.size()) {
    const Element& next = elements_[walkAt_++];
    if (selector == frame::kSegmentsOnly && next.kind != frame::kElementSegment) continue;
    // A document shown untranslated has no target children to walk.
    if (untranslated_ && next.inTarget) continue;
    *element = MakeElementObject(frame::ComPtr<CEditorDocument>(this), next).Detach();
    return frame::S_OK;
  }
  return frame::S_FALSE;
}

std::optional<std::size_t> CEditorDocument::SegmentAt(std::int32_t line, std::int32_t column) {
  ReadElements();
  const std::array<std::int32_t, 2> place{line, column};
  for (std::size_t s = 0; s < segmentElements_.size(); ++s) {
    const ElementPosition& p = elements_[segmentElements_[s]].position;
    if (std::array<std::int32_t, 2>{p[0], p[1]} <= place && place <= std::array<std::int32_t, 2>{p[2], p[3]}) return s;
  }
  return std::nullopt;
}

}  // namespace host
