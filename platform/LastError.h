// Per-thread last-error code with Windows numbering, and the English system
// message for every code the platform stand-ins can produce.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using DWORD = std::uint32_t;

// Windows error codes (winerror.h numbering).
inline constexpr DWORD kErrorSuccess = 0;
inline constexpr DWORD kErrorInvalidFunction = 1;
inline constexpr DWORD kErrorFileNotFound = 2;
inline constexpr DWORD kErrorPathNotFound = 3;
inline constexpr DWORD kErrorTooManyOpenFiles = 4;
inline constexpr DWORD kErrorAccessDenied = 5;
inline constexpr DWORD kErrorInvalidHandle = 6;
inline constexpr DWORD kErrorNotEnoughMemory = 8;
inline constexpr DWORD kErrorBadFormat = 11;
inline constexpr DWORD kErrorInvalidData = 13;
inline constexpr DWORD kErrorOutOfMemory = 14;
inline constexpr DWORD kErrorNotSameDevice = 17;
inline constexpr DWORD kErrorNoMoreFiles = 18;
inline constexpr DWORD kErrorWriteProtect = 19;
inline constexpr DWORD kErrorSharingViolation = 32;
inline constexpr DWORD kErrorLockViolation = 33;
inline constexpr DWORD kErrorGenFailure = 31;
inline constexpr DWORD kErrorHandleEof = 38;
inline constexpr DWORD kErrorNotSupported = 50;
inline constexpr DWORD kErrorFileExists = 80;
inline constexpr DWORD kErrorInvalidParameter = 87;
inline constexpr DWORD kErrorDiskFull = 112;
inline constexpr DWORD kErrorInsufficientBuffer = 122;
inline constexpr DWORD kErrorInvalidName = 123;
inline constexpr DWORD kErrorModNotFound = 126;
inline constexpr DWORD kErrorProcNotFound = 127;
inline constexpr DWORD kErrorDirNotEmpty = 145;
inline constexpr DWORD kErrorBadPathname = 161;
inline constexpr DWORD kErrorAlreadyExists = 183;
inline constexpr DWORD kErrorBadExeFormat = 193;
inline constexpr DWORD kErrorFilenameExcedRange = 206;
inline constexpr DWORD kErrorFileTooLarge = 223;
inline constexpr DWORD kErrorMoreData = 234;
inline constexpr DWORD kErrorNoMoreItems = 259;
inline constexpr DWORD kErrorDirectory = 267;
inline constexpr DWORD kErrorInvalidAddress = 487;
inline constexpr DWORD kErrorArithmeticOverflow = 534;
inline constexpr DWORD kErrorNoUnicodeTranslation = 1113;
inline constexpr DWORD kErrorResourceDataNotFound = 1812;
inline constexpr DWORD kErrorResourceTypeNotFound = 1813;
inline constexpr DWORD kErrorResourceNameNotFound = 1814;
inline constexpr DWORD kErrorResourceLangNotFound = 1815;
inline constexpr DWORD kErrorInvalidDataType = 1804;
inline constexpr DWORD kErrorFileInvalid = 1006;
inline constexpr DWORD kErrorBadDatabase = 1009;  // registry: "The configuration registry database is corrupt."
inline constexpr DWORD kErrorKeyDeleted = 1018;
inline constexpr DWORD kErrorInvalidStartingCodeseg = 188;
inline constexpr DWORD kErrorExeMarkedInvalid = 192;
inline constexpr DWORD kErrorCallNotImplemented = 120;
inline constexpr DWORD kErrorCantResolveFilename = 1921;

/// The calling thread's last-error code (GetLastError).
DWORD GetLastError();
/// Sets the calling thread's last-error code (SetLastError).
void SetLastError(DWORD code);
/// Maps errno from a failed POSIX call to the Windows code and stores it.
DWORD SetLastErrorFromErrno(int err);

/// The English system message of a Windows error code, as FormatMessage
/// gives it (ending with "\r\n"), or nothing when the system has none.
std::optional<std::string> SystemMessage(DWORD code);

/// The English system message of a 32-bit failure code (HRESULT): the
/// message of FACILITY_WIN32 codes (0x8007xxxx) is that of the Windows
/// code; the common COM codes have their own. Nothing when unknown.
std::optional<std::string> SystemMessageForStatus(std::uint32_t status);

}  // namespace platform
