// The interfaces of the host's bilingual editor that the verification
// plug-in calls: the document automation (a document application that opens
// saved documents, the walk over a document's elements, their positions in
// the file) and the report sink that collects the plug-in's findings. The
// host implements them; the plug-in holds each object only for one run.
#pragma once

#include <cstdint>
#include <string>

#include "frame/Unknown.h"

namespace frame {

/// The class of the editor's document application, which a component
/// creates through the process's table of running class objects.
inline constexpr CLSID kClsidDocumentApplication{
    0x5B0E8C41, 0x2D7F, 0x4A63, {0x9C, 0x1E, 0x47, 0xA2, 0xD0, 0x36, 0x8B, 0x15}};

/// What an element of a document is.
enum DocumentElementKind : std::int32_t {
  kElementTag = 1,
  kElementText = 2,
  kElementSegment = 3,
  /// The kind of the children of a segment's source and target parts.
  kElementPartChild = 40,
};

/// The selector of the element walk.
enum ElementSelector : std::int32_t {
  kAnyElement = 0,
  kSegmentsOnly = 1,
};

/// One element: its kind and its place in the document's file (lines and
/// columns from 1, columns in characters; the end is its last character).
struct IDocumentElement : IUnknown {
  static constexpr IID kIid{0x3E6D2A90, 0x51B4, 0x4C0F, {0x8A, 0x77, 0x0B, 0x91, 0x6C, 0xE4, 0x25, 0xD3}};
  virtual HRESULT get_Kind(std::int32_t* kind) = 0;
  virtual HRESULT GetPosition(std::int32_t* startLine, std::int32_t* startColumn, std::int32_t* endLine,
                              std::int32_t* endColumn) = 0;

 protected:
  ~IDocumentElement() = default;
};

/// A tag's information: start kind and end kind (2 when the tag is of that
/// form, 1 otherwise) and the bare tag name.
struct ITagInformation : IUnknown {
  static constexpr IID kIid{0x8F1C3B27, 0x6A0D, 0x4E95, {0xB2, 0x4C, 0x7D, 0x10, 0xE9, 0x58, 0x33, 0xA6}};
  virtual HRESULT get_StartKind(std::int32_t* kind) = 0;
  virtual HRESULT get_EndKind(std::int32_t* kind) = 0;
  virtual HRESULT get_Name(std::u16string* name) = 0;

 protected:
  ~ITagInformation() = default;
};

struct IDocumentTagElement : IUnknown {
  static constexpr IID kIid{0x1A4F7E02, 0x9C38, 0x4B61, {0x85, 0xD0, 0x2E, 0x6B, 0xA7, 0x4F, 0x90, 0x1C}};
  virtual HRESULT get_TagInformation(ITagInformation** information) = 0;
  virtual HRESULT get_TagText(std::u16string* text) = 0;

 protected:
  ~IDocumentTagElement() = default;
};

struct IDocumentTextElement : IUnknown {
  static constexpr IID kIid{0xC7520D9E, 0x3B16, 0x4F2A, {0x9E, 0x05, 0x61, 0xD8, 0x2C, 0x7A, 0xB4, 0x4E}};
  virtual HRESULT get_Text(std::u16string* text) = 0;

 protected:
  ~IDocumentTextElement() = default;
};

/// A collection of elements with a count and items by index from 0.
struct IElementCollection : IUnknown {
  static constexpr IID kIid{0x64B9E1F3, 0x0D27, 0x4A8C, {0xA1, 0x3F, 0x5C, 0x82, 0xE0, 0x9B, 0x47, 0x6D}};
  virtual HRESULT get_Count(std::int32_t* count) = 0;
  virtual HRESULT Item(std::int32_t index, IDocumentElement** element) = 0;

 protected:
  ~IElementCollection() = default;
};

/// The source or the target part of a segment.
struct ISegmentPart : IUnknown {
  static constexpr IID kIid{0x2F83C6A5, 0x7E41, 0x4D9B, {0x86, 0x2A, 0x93, 0x1B, 0x5E, 0xC0, 0x7D, 0x38}};
  virtual HRESULT Children(std::int32_t kind, IElementCollection** children) = 0;

 protected:
  ~ISegmentPart() = default;
};

struct IDocumentSegmentElement : IUnknown {
  static constexpr IID kIid{0xB0D47A19, 0x4C6E, 0x4183, {0x9F, 0x21, 0x3A, 0x7E, 0xC5, 0x02, 0x6B, 0x9D}};
  virtual HRESULT get_SourcePart(ISegmentPart** part) = 0;
  virtual HRESULT get_TargetPart(ISegmentPart** part) = 0;

 protected:
  ~IDocumentSegmentElement() = default;
};

/// A document of the editor.
struct IEditorDocument : IUnknown {
  static constexpr IID kIid{0x7C25F0B8, 0x1E93, 0x4A4D, {0xB6, 0x58, 0x0F, 0xD3, 0x84, 0x29, 0xE1, 0x62}};
  /// The name of the file the document was made from.
  virtual HRESULT get_SourceFileName(std::u16string* name) = 0;
  /// The full path of the source binary the document was made from.
  virtual HRESULT get_SourceBinaryPath(std::u16string* path) = 0;
  /// Saves a copy of the document under `name`, which can be opened afterwards.
  virtual HRESULT SaveCopyAs(const std::u16string& name) = 0;
  virtual HRESULT GoToStart() = 0;
  /// The next element in document order (the children of a segment's parts
  /// follow the segment), or S_FALSE and nullptr at the end.
  virtual HRESULT NextElement(std::int32_t selector, IDocumentElement** element) = 0;

 protected:
  ~IEditorDocument() = default;
};

struct IDocumentApplication : IUnknown {
  static constexpr IID kIid{0x4D6A1C73, 0xB8E2, 0x4F07, {0xA5, 0x9B, 0x26, 0x3D, 0x7F, 0x41, 0xC8, 0x0E}};
  /// Puts the application into running state.
  virtual HRESULT Run() = 0;
  /// Opens the document saved as `name` and makes it the current one.
  virtual HRESULT OpenDocument(const std::u16string& name) = 0;
  virtual HRESULT get_CurrentDocument(IEditorDocument** document) = 0;

 protected:
  ~IDocumentApplication() = default;
};

/// The editor's sink of verification findings.
struct IReportSink : IUnknown {
  static constexpr IID kIid{0xE93B5D06, 0x2A71, 0x4C58, {0x8B, 0x6F, 0x14, 0xC9, 0xA0, 0x3E, 0x72, 0xB5}};
  /// One finding: its text, 0, its level (3 error, 2 warning, 1 notice), its
  /// number, 0, the four position values of the element it concerns, 3, 1;
  /// `cookie` receives a value the caller need not read.
  virtual HRESULT AddMessage(const std::u16string& text, std::int32_t, std::int32_t level, std::int32_t number,
                             std::int32_t, std::int32_t startLine, std::int32_t startColumn, std::int32_t endLine,
                             std::int32_t endColumn, std::int32_t, std::int32_t, std::int32_t* cookie) = 0;
  virtual HRESULT get_MessageCount(std::int32_t* count) = 0;
  /// The text, the two location values and the rank number of the message
  /// at `index` (from 0, in the order collected).
  virtual HRESULT GetMessage(std::int32_t index, std::u16string* text, std::int32_t* location1,
                             std::int32_t* location2, std::int32_t* rank) = 0;
  virtual HRESULT RemoveMessage(std::int32_t index) = 0;

 protected:
  ~IReportSink() = default;
};

}  // namespace frame
