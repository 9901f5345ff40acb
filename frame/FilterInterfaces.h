// The interfaces of the host filter framework that the components implement
// or call, in slot order after the IUnknown ones.
#pragma once

#include <cstdint>
#include <string>

#include "frame/FrameworkObjects.h"

namespace frame {

/// The event sink of a markup document.
struct IEvents : IUnknown {
  // Each interface carries its own identifier under the same name, so templates can write T::kIid;
  // a new interface that left it out would silently inherit the one of IUnknown.
  static constexpr IID kIid{0x90CC3519, 0x7270, 0x411F, {0xB8, 0x3E, 0xD4, 0x6F, 0x02, 0x44, 0x92, 0x0E}};
  // Declaration order is the binary contract: IUnknown takes slots 0 to 2, so Property is slot 3
  // and Tag is slot 9. Inserting or reordering a method shifts the later slots and breaks callers
  // built against the old order.
  virtual HRESULT Property(IProperty* property) = 0;
  virtual HRESULT StartOfInput(IDocumentInformation* information) = 0;
  virtual HRESULT EndOfInput() = 0;
  virtual HRESULT BeginSegment(ISegment* segment) = 0;
  virtual HRESULT EndSegment() = 0;
  virtual HRESULT Text(IText* text) = 0;
  virtual HRESULT Tag(ITag* tag) = 0;

 protected:
  // Protected and non-virtual: a sink cannot be deleted through this interface, only given up with
  // Release, and no destructor entry enters the slot table.
  ~IEvents() = default;
};

/// The source language given to a parser or writer: 0 takes the resources of
/// every language; another identifier only those under it and under the
/// neutral language.
inline constexpr std::int32_t kEveryLanguage = 0;

struct IFileParser : IUnknown {
  static constexpr IID kIid{0xB56C0B5C, 0x48F5, 0x4C53, {0x9A, 0xC7, 0x39, 0x1E, 0xA1, 0xBA, 0x7C, 0xE2}};
  virtual HRESULT Initialize(const std::u16string& sourcePath, std::int32_t sourceLanguage, std::int32_t, std::int32_t,
                             std::int32_t, IContext* context, IEvents* sink) = 0;
  virtual HRESULT Configure(std::int32_t, std::int32_t) = 0;
  virtual HRESULT Notify(std::int32_t) = 0;
  virtual HRESULT Parse(std::int32_t) = 0;
  virtual HRESULT Finish() = 0;

 protected:
  ~IFileParser() = default;
};

/// Options of a writer's Initialize (its fourth argument), or-ed together.
inline constexpr std::int32_t kWriteNoOptions = 0;
/// The source-language resources stay; the translation is written beside them.
inline constexpr std::int32_t kWriteKeepSource = 1;

struct IFileWriter : IUnknown {
  static constexpr IID kIid{0xA2C02C96, 0xB5B3, 0x4028, {0x97, 0x71, 0x0A, 0x09, 0x5B, 0x2C, 0xB1, 0xD2}};
  virtual HRESULT Initialize(const std::u16string& targetPath, std::int32_t sourceLanguage,
                             std::int32_t targetLanguage, std::int32_t options, std::int32_t, IContext* context,
                             IEvents** ownSink) = 0;
  virtual HRESULT Configure(std::int32_t, std::int32_t) = 0;
  virtual HRESULT Notify(std::int32_t) = 0;
  virtual HRESULT Write(std::int32_t value) = 0;
  virtual HRESULT Finish() = 0;

 protected:
  ~IFileWriter() = default;
};

// Repeats the methods of IFileWriter without deriving from it, so a pointer to one must never be
// cast to the other; query for the interface instead. Initialize also differs, with a flag ahead
// of `ownSink`.
struct IPreviewFileWriter : IUnknown {
  static constexpr IID kIid{0x9639D81E, 0xA835, 0x4078, {0xB5, 0x28, 0x08, 0x4B, 0x66, 0xFC, 0x2C, 0x95}};
  virtual HRESULT Initialize(const std::u16string& targetPath, std::int32_t, std::int32_t targetLanguage, std::int32_t,
                             std::int32_t, IContext* context, VARIANT_BOOL flag, IEvents** ownSink) = 0;
  virtual HRESULT Configure(std::int32_t, std::int32_t) = 0;
  virtual HRESULT Notify(std::int32_t) = 0;
  virtual HRESULT Write(std::int32_t value) = 0;
  virtual HRESULT Finish() = 0;
  // GetPath and IsAvailable come after the methods shared with IFileWriter, which keeps Configure
  // to Finish in the same slots, 4 to 7, in both interfaces.
  virtual HRESULT GetPath(std::u16string* path) = 0;
  virtual HRESULT IsAvailable(VARIANT_BOOL* available) = 0;

 protected:
  ~IPreviewFileWriter() = default;
};

// A link in the middle of an event chain: it takes the following sink as `next` and returns its
// own through `ownSink` for the preceding link to call. It is given no file path.
struct IFilterComponent : IUnknown {
  static constexpr IID kIid{0x1D26A6F5, 0x26B9, 0x4115, {0xA7, 0xE9, 0x58, 0x47, 0x0C, 0x78, 0x45, 0x01}};
  virtual HRESULT Initialize(std::int32_t, std::int32_t, std::int32_t, IContext* context, IEvents* next,
                             IEvents** ownSink) = 0;
  virtual HRESULT Configure(std::int32_t, std::int32_t) = 0;
  virtual HRESULT Notify(std::int32_t) = 0;
  virtual HRESULT Write(std::int32_t value) = 0;
  virtual HRESULT Finish() = 0;

 protected:
  ~IFilterComponent() = default;
};

// Examines one file without an event sink or a context; results come back through the out
// parameters.
struct IFileScanner : IUnknown {
  static constexpr IID kIid{0x3FAB3C21, 0x7270, 0x4431, {0xA5, 0xCD, 0x3D, 0x19, 0xDE, 0xFF, 0x6A, 0xAA}};
  virtual HRESULT Initialize(const std::u16string& path, std::int32_t, std::int32_t codePage, std::int32_t) = 0;
  // The return value says whether the scan worked, the out parameter what it found. COM's true is
  // -1, so test the flag against zero rather than comparing it with 1.
  virtual HRESULT Scan(VARIANT_BOOL* translatable) = 0;
  virtual HRESULT Finish() = 0;
  virtual HRESULT IsAvailable(VARIANT_BOOL* available) = 0;
  virtual HRESULT GetInfo(std::u16string* info) = 0;

 protected:
  ~IFileScanner() = default;
};

struct ITessalyPlugIn : IUnknown {
  static constexpr IID kIid{0x827EA6FF, 0x28D9, 0x4B83, {0xA1, 0x28, 0xA0, 0xCE, 0x81, 0x83, 0xB5, 0xE1}};
  // Both objects arrive as plain IUnknown, so an implementation has to query them for the
  // interfaces it needs and handle a refusal.
  virtual HRESULT Attach(IUnknown* first, IUnknown* second, VARIANT_BOOL* attached) = 0;
  virtual HRESULT Detach(IUnknown* value) = 0;

 protected:
  ~ITessalyPlugIn() = default;
};

struct IVerificationPlugIn : IUnknown {
  static constexpr IID kIid{0x09ED71E4, 0xC859, 0x4ED3, {0x99, 0xF2, 0x6C, 0x23, 0xFC, 0x3D, 0x92, 0x16}};
  virtual HRESULT IsApplicable(IUnknown* document, VARIANT_BOOL* applicable) = 0;
  // As in IsApplicable, the document is untyped; the sink for the findings is too, and both must
  // be queried before use.
  virtual HRESULT Verify(IUnknown* document, IUnknown* reportSink) = 0;

 protected:
  ~IVerificationPlugIn() = default;
};

/// The report of a backward conversion (its alerts and warnings), which our
/// host shows the user; the writers answer it once a conversion has run.
struct IConversionReport : IUnknown {
  static constexpr IID kIid{0x49D3EA9A, 0xC3BA, 0x4C7B, {0xB9, 0xB8, 0x5B, 0xD8, 0xE3, 0x2F, 0x20, 0xB5}};
  virtual HRESULT GetReport(std::u16string* report) = 0;

 protected:
  ~IConversionReport() = default;
};

/// What a backward conversion wrote, once it has run: the path of the
/// target file and how many resources went into it under the target language.
struct IConversionOutcome : IUnknown {
  static constexpr IID kIid{0x5E0B7C1D, 0x2A4F, 0x4E86, {0x9D, 0x3B, 0x71, 0xC2, 0x0A, 0x5F, 0xE4, 0x18}};
  virtual HRESULT GetOutcome(std::u16string* targetPath, std::int32_t* resourcesWritten) = 0;

 protected:
  ~IConversionOutcome() = default;
};

/// What became of the previewer a preview writer started; our host tells
/// the user when it could not be started.
struct IPreviewLaunch : IUnknown {
  static constexpr IID kIid{0x5B0E61C2, 0x3D7A, 0x4F0B, {0x9E, 0x21, 0x6A, 0x4C, 0x88, 0x13, 0xD5, 0x07}};
  /// Empty when the previewer started (or no preview was made); else what
  /// went wrong, naming the previewer.
  virtual HRESULT GetLaunchFailure(std::u16string* failure) = 0;

 protected:
  ~IPreviewLaunch() = default;
};

// The components' own (empty) dual interfaces.
struct IWin32BinaryParser : IUnknown {
  // No methods beyond IUnknown: the identifier alone tells this interface from its siblings below.
  static constexpr IID kIid{0x69404CB8, 0x351B, 0x4D3F, {0xAE, 0x1F, 0x9F, 0xF0, 0xF3, 0xE3, 0xC8, 0x85}};
};
struct IWin32BinaryWriter : IUnknown {
  static constexpr IID kIid{0x85112B77, 0x4796, 0x4E18, {0xBE, 0xAA, 0x36, 0xE7, 0x7C, 0xB7, 0x10, 0x75}};
};
struct IWin32BinaryPreviewWriter : IUnknown {
  static constexpr IID kIid{0x35C3E753, 0xEF67, 0x4DDE, {0xBD, 0x41, 0xF8, 0x56, 0xAC, 0x9F, 0x91, 0x4E}};
};
struct IWin32BinaryScanner : IUnknown {
  static constexpr IID kIid{0x19495E31, 0x4DF0, 0x48F1, {0x93, 0xB5, 0x90, 0x3A, 0x7C, 0xFD, 0xF4, 0xAB}};
};
struct IWin32BinaryInteractiveParser : IUnknown {
  static constexpr IID kIid{0xBD89FF95, 0x5161, 0x40CA, {0x8E, 0xF2, 0x5E, 0x93, 0x78, 0x1A, 0xB2, 0xD8}};
};
struct IWin32BinaryVerifier : IUnknown {
  static constexpr IID kIid{0x9ED30F2E, 0x7B3D, 0x46D2, {0xA6, 0x9D, 0x6B, 0x82, 0xB0, 0xE2, 0x55, 0x66}};
};

}  // namespace frame
