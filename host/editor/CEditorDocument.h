// A .vqd document as the editor's automation shows it: the document's
// events become elements (tags, texts, segments, and the children of a
// segment's source and target), each with its place in the file, walked in
// document order. The walk reads the file as it goes and holds one event at
// a time; the file's bytes are kept as read, so that a saved copy has every
// element where the original has it.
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

class CPlaceCounter;
class DocumentEventReader;

/// The four position values of an element: start line, start column, end
/// line, end column (from 1, columns in characters, the end inclusive).
using ElementPosition = std::array<std::int32_t, 4>;

/// A segment as the walk read it, with the places of its children; shared
/// by its element, its parts and their children's elements.
struct PlacedSegment {
  DocumentSegment segment;
  ElementPosition position{};
  std::vector<ElementPosition> source;
  std::vector<ElementPosition> target;
  bool showTarget = false;  // the segment is translated and shown so
};

class CEditorDocument final : public frame::ComObject<frame::IEditorDocument> {
 public:
  /// Opens the document at `path`, reading its header; its elements are
  /// read as the walk comes to them. Throws CDocumentError when the file
  /// cannot be read or its header is not a document's; the walk fails
  /// (E_FAIL, the reason as error information) where its elements are not.
  static frame::ComPtr<CEditorDocument> Open(const std::string& path);
  ~CEditorDocument() override;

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
  /// (line, column), if any. Throws CDocumentError.
  std::optional<std::size_t> SegmentAt(std::int32_t line, std::int32_t column);
  /// How many segments have a target. Throws CDocumentError.
  std::size_t TranslatedSegmentCount();
  /// The places of the segments marked for review. Throws CDocumentError.
  const std::vector<ElementPosition>& ReviewPlaces();

 private:
  CEditorDocument() = default;
  /// The places of the segments and the count of those translated, read once.
  void IndexSegments();
  /// Whether the file's bytes hold `word` anywhere (not empty).
  bool BytesHold(std::string_view word) const;

  std::string_view Bytes() const {
    const auto view = bytes_.View();
    return {reinterpret_cast<const char*>(view.data()), view.size()};
  }

  // The file as read (mapped when large), kept for the saved copy; a pass
  // over a mapping lets its pages go behind it.
  platform::ImageBytes bytes_;
  std::string path_;
  CBilingualDocument header_;
  // The walk: the reader and the places counted so far, until its end.
  std::unique_ptr<DocumentEventReader> reader_;
  std::unique_ptr<CPlaceCounter> places_;
  bool walkStarted_ = false;
  // The offset before which the walk has let the file's memory go.
  std::size_t forgotten_ = 0;
  // The segment whose part children come next in the walk, source first.
  std::shared_ptr<const PlacedSegment> segment_;
  std::size_t childAt_ = 0;
  // The first and last places of every segment, in order.
  std::optional<std::vector<std::pair<std::array<std::int32_t, 2>, std::array<std::int32_t, 2>>>> segmentPlaces_;
  std::size_t translatedSegments_ = 0;
  std::vector<ElementPosition> reviewPlaces_;
  std::optional<std::u16string> sourceOverride_;
  bool untranslated_ = false;
};

}  // namespace host
