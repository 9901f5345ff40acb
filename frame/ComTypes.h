// The COM-style basics every component and the host share: 32-bit status
// codes, 16-bit booleans and class/interface identifiers.
#pragma once

#include <cstdint>

#include "platform/Guid.h"

namespace frame {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using VARIANT_BOOL = std::int16_t;
using IID = platform::Guid;
using CLSID = platform::Guid;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;  // all bits set
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Codes from 0x80000000 up turn negative in the signed type, which is what Failed tests:
// 0x80004005 becomes -2147467259.
inline constexpr HRESULT MakeStatus(std::uint32_t code) {
  return static_cast<HRESULT>(code);
}

inline constexpr HRESULT S_OK = 0;
// Not negative, so Succeeded accepts it; code that needs a yes or no has to compare with S_OK.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeStatus(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeStatus(0x80004002);
inline constexpr HRESULT E_POINTER = MakeStatus(0x80004003);
inline constexpr HRESULT E_ABORT = MakeStatus(0x80004004);
inline constexpr HRESULT E_FAIL = MakeStatus(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeStatus(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = MakeStatus(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeStatus(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeStatus(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeStatus(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeStatus(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeStatus(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeStatus(0x800401F3);
inline constexpr HRESULT SELFREG_E_CLASS = MakeStatus(0x80040201);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeStatus(0x80040200);

inline constexpr bool Succeeded(HRESULT hr) {
  return hr >= 0;
}
inline constexpr bool Failed(HRESULT hr) {
  return hr < 0;
}

/// A Windows error code as a status (HRESULT_FROM_WIN32).
inline constexpr HRESULT StatusFromWin32(std::uint32_t code) {
  // Zero is handled apart, since 0x80070000 would count as a failure. Otherwise only the low 16
  // bits are kept: 5 gives 0x80070005, which equals E_ACCESSDENIED, and 87 gives 0x80070057, which
  // equals E_INVALIDARG.
  return code == 0 ? S_OK : MakeStatus((code & 0xFFFF) | 0x80070000);
}

// True becomes -1, not 1, so a comparison of the result with 1 fails.
inline constexpr VARIANT_BOOL ToVariantBool(bool value) {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace frame
