// The host framework's objects as the components see them: tag, text,
// property, segment and document information, read and written through
// properties, and the context object of a conversion.
#pragma once

#include <cstdint>
#include <string>

#include "frame/Unknown.h"

namespace frame {

struct ITag : IUnknown {
  static constexpr IID kIid{0xD8C1D9BB, 0x50AA, 0x447C, {0x97, 0x13, 0xFD, 0xDD, 0x1B, 0xD9, 0xF8, 0x7C}};
  virtual HRESULT get_Text(std::u16string* value) = 0;
  virtual HRESULT put_Text(const std::u16string& value) = 0;
  virtual HRESULT get_Name(std::u16string* value) = 0;
  virtual HRESULT put_Name(const std::u16string& value) = 0;
  // 32-bit flags, 1 = true.
  virtual HRESULT get_IsEndTag(std::int32_t* value) = 0;
  virtual HRESULT put_IsEndTag(std::int32_t value) = 0;
  virtual HRESULT get_IsStartTag(std::int32_t* value) = 0;
  virtual HRESULT put_IsStartTag(std::int32_t value) = 0;
  virtual HRESULT get_IsInline(std::int32_t* value) = 0;
  virtual HRESULT put_IsInline(std::int32_t value) = 0;

 protected:
  ~ITag() = default;
};

struct IText : IUnknown {
  static constexpr IID kIid{0x6E858A9F, 0x6BAB, 0x4F85, {0xAA, 0x81, 0x83, 0x44, 0x7E, 0x61, 0x62, 0x62}};
  virtual HRESULT get_Text(std::u16string* value) = 0;
  virtual HRESULT put_Text(const std::u16string& value) = 0;

 protected:
  ~IText() = default;
};

struct IProperty : IUnknown {
  static constexpr IID kIid{0x21D21201, 0x4E5C, 0x4362, {0x82, 0xB2, 0xAE, 0x21, 0xA0, 0xF9, 0x4D, 0x1C}};
  virtual HRESULT get_Name(std::u16string* value) = 0;
  virtual HRESULT put_Name(const std::u16string& value) = 0;
  virtual HRESULT get_Value(std::u16string* value) = 0;
  virtual HRESULT put_Value(const std::u16string& value) = 0;

 protected:
  ~IProperty() = default;
};

/// Document information: the source path first, then the target path and
/// two numbers (the source and target language of the document).
struct IDocumentInformation : IUnknown {
  static constexpr IID kIid{0xE75BB202, 0x8D14, 0x451B, {0xA8, 0xA9, 0xAB, 0x7C, 0x87, 0x9E, 0x00, 0xC7}};
  virtual HRESULT get_SourcePath(std::u16string* value) = 0;
  virtual HRESULT put_SourcePath(const std::u16string& value) = 0;
  virtual HRESULT get_TargetPath(std::u16string* value) = 0;
  virtual HRESULT put_TargetPath(const std::u16string& value) = 0;
  virtual HRESULT get_SourceLanguage(std::int32_t* value) = 0;
  virtual HRESULT put_SourceLanguage(std::int32_t value) = 0;
  virtual HRESULT get_TargetLanguage(std::int32_t* value) = 0;
  virtual HRESULT put_TargetLanguage(std::int32_t value) = 0;

 protected:
  ~IDocumentInformation() = default;
};

/// A translated segment, bracketed by BeginSegment and EndSegment.
struct ISegment : IUnknown {
  static constexpr IID kIid{0x06D0E3D1, 0x580D, 0x495F, {0xA8, 0x45, 0x4E, 0x73, 0xD9, 0x69, 0xD0, 0xD8}};
  virtual HRESULT get_Id(std::int32_t* value) = 0;
  virtual HRESULT put_Id(std::int32_t value) = 0;

 protected:
  ~ISegment() = default;
};

/// The host's context of one conversion.
struct IContext : IUnknown {
  static constexpr IID kIid{0xAE981B4C, 0xF8F7, 0x4A2A, {0x93, 0x50, 0xEC, 0x6D, 0xC9, 0x17, 0x56, 0x8A}};
  virtual HRESULT Progress(std::int32_t percent) = 0;
  virtual HRESULT PassOn(std::int32_t value) = 0;

 protected:
  ~IContext() = default;
};

// Classes of the framework objects, for CreateFrameworkObject.
inline constexpr CLSID kClsidTag{0xB91ACA16, 0xC111, 0x4F05, {0x93, 0xD6, 0x21, 0x0F, 0x91, 0xCF, 0x77, 0xF1}};
inline constexpr CLSID kClsidText{0x01B4B33B, 0xBF56, 0x487C, {0x85, 0x91, 0x1E, 0x50, 0x8C, 0xE4, 0xB8, 0x30}};
inline constexpr CLSID kClsidProperty{0x54C6E6DA, 0x906B, 0x4FF3, {0x9A, 0x6F, 0x8C, 0x70, 0x03, 0xF8, 0x82, 0xD1}};
inline constexpr CLSID kClsidDocumentInformation{
    0x8DAF886C, 0x20C3, 0x4AE4, {0xBA, 0x2E, 0xDD, 0xB7, 0x18, 0x90, 0xBA, 0xFA}};
inline constexpr CLSID kClsidSegment{0xA03FB861, 0x4082, 0x4BB5, {0xAE, 0xC6, 0x08, 0xF4, 0xDF, 0x19, 0x5D, 0xD9}};

}  // namespace frame
