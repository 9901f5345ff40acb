// A .vqd document as the editor's automation shows it: the document's
// events become elements (tags, texts, segments, and the children of a
// segment's source and target), each with its place in the file, walked in
// document order. The file's bytes are kept as read, so that a saved copy
// has every element where the original has it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/ComObject.h"
#include "frame/EditorInterfaces.h"
#include "host/document/CBilingualDocument.h"
#include "platform/ImageBytes.h"

namespace host {

struct EventSpans;

/// The four position values of an element: start line, start column, end
/// line, end column (from 1, columns in characters, the end inclusive).
using ElementPosition = std::array<std::int32_t, 4>;

class CEditorDocument final : public frame::ComObject<frame::IEditorDocument> {
 public:
  /// Opens the document at `path`, reading its header; its elements are
  /// read when first asked for. Throws CDocumentError when the file cannot
  /// be read or its header is not a document's, and later, from the walk,
  /// when its elements are not.
  static frame::ComPtr<CEditorDocument> Open(const std::string& path);

  frame::HRESULT get_SourceFileName(std::u16string* name) override;
  frame::HRESULT get_SourceBinaryPath(std::u16string* path) override;
  frame::HRESULT SaveCopyAs(const std::u16string& name) override;
  frame::HRESULT GoToStart() override;
  frame::HRESULT NextElement(std::int32_t selector, frame::IDocumentElement** element) override;

  /// The source binary the document names, in place of the one it names.
  void OverrideSourceBinary(std::u16string path) { sourceOverride_ = std::move(path); }
  /// Shows every segment as not translated yet: the document as its source
  /// binary alone would have it.
  void ShowUntranslated() { untranslated_ = true; }
  /// The index of the segment whose element holds the place starting at
  /// (line, column), if any.
  std::optional<std::size_t> SegmentAt(std::int32_t line, std::int32_t column);
  /// The place of the element of segment `segment` (its index among the
  /// document's segments).
  ElementPosition SegmentPosition(std::size_t segment) {
    ReadElements();
    return elements_[segmentElements_[segment]].position;
  }
  /// Reads the elements now (OpenDocument of the application does, so that
  /// a document that cannot be read fails to open).
  void Read() { ReadElements(); }
  /// The whole document, read.
  const CBilingualDocument& Document() {
    ReadElements();
    return document_;
  }

  /// One element of the walk; a part child names its segment and part.
  struct Element {
    std::int32_t kind = 0;
    ElementPosition position{};
    std::size_t event = 0;  // index into the document's events
    const DocumentTag* tag = nullptr;
    const DocumentText* text = nullptr;
    std::size_t segmentWalkAt = 0;  // of a segment: its own index in the walk
    bool inTarget = false;          // a child of a segment's target
  };

 private:
  CEditorDocument() = default;
  /// Reads the elements once; throws CDocumentError.
  void ReadElements();
  /// The same for the walk: E_FAIL with the reason as error information.
  frame::HRESULT ReadElementsForWalk();
  void Index(const std::vector<EventSpans>& spans);

  std::string_view Bytes() const {
    const auto view = bytes_.View();
    return {reinterpret_cast<const char*>(view.data()), view.size()};
  }

  // The file as read (mapped when large), kept for the saved copy.
  platform::ImageBytes bytes_;
  std::string path_;
  bool elementsRead_ = false;
  CBilingualDocument document_;
  // The walk: every element with its place; the children of a segment's
  // parts come right after it, source first.
  std::vector<Element> elements_;
  // The walk index of each segment's element, in order.
  std::vector<std::size_t> segmentElements_;
  std::size_t walkAt_ = 0;
  std::optional<std::u16string> sourceOverride_;
  bool untranslated_ = false;

  friend class CSegmentElement;
};

}  // namespace host
