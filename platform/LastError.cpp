// Per-thread last-error code and its English system message. Every platform
// stand-in reports failure through here, and the resource parser turns the
// code into the event-log text, so the messages are the ones Windows'
// FormatMessage gives for the same code (English, with the trailing CR LF).

#include "platform/LastError.h"

#include <cerrno>
#include <unordered_map>

namespace platform {
namespace {

thread_local DWORD t_lastError = kErrorSuccess;

// Texts as the system message table holds them. A few really contain the
// insert "%1": FormatMessage returns them unexpanded when inserts are ignored,
// and so do we.
const std::unordered_map<DWORD, const char*>& SystemMessages() {
  static const std::unordered_map<DWORD, const char*> messages = {
      {kErrorSuccess, "The operation completed successfully.\r\n"},
      {kErrorInvalidFunction, "Incorrect function.\r\n"},
      {kErrorFileNotFound, "The system cannot find the file specified.\r\n"},
      {kErrorPathNotFound, "The system cannot find the path specified.\r\n"},
      {kErrorTooManyOpenFiles, "The system cannot open the file.\r\n"},
      {kErrorAccessDenied, "Access is denied.\r\n"},
      {kErrorInvalidHandle, "The handle is invalid.\r\n"},
      {kErrorNotEnoughMemory, "Not enough memory resources are available to process this command.\r\n"},
      {kErrorBadFormat, "An attempt was made to load a program with an incorrect format.\r\n"},
      {kErrorInvalidData, "The data is invalid.\r\n"},
      {kErrorOutOfMemory, "Not enough memory resources are available to complete this operation.\r\n"},
      {kErrorNotSameDevice, "The system cannot move the file to a different disk drive.\r\n"},
      {kErrorNoMoreFiles, "There are no more files.\r\n"},
      {kErrorWriteProtect, "The media is write protected.\r\n"},
      {kErrorGenFailure, "A device attached to the system is not functioning.\r\n"},
      {kErrorSharingViolation, "The process cannot access the file because it is being used by another process.\r\n"},
      {kErrorLockViolation,
       "The process cannot access the file because another process has locked a portion of the "
       "file.\r\n"},
      {kErrorHandleEof, "Reached the end of the file.\r\n"},
      {kErrorNotSupported, "The request is not supported.\r\n"},
      {kErrorFileExists, "The file exists.\r\n"},
      {kErrorInvalidParameter, "The parameter is incorrect.\r\n"},
      {kErrorDiskFull, "There is not enough space on the disk.\r\n"},
      {kErrorCallNotImplemented, "This function is not supported on this system.\r\n"},
      {kErrorInsufficientBuffer, "The data area passed to a system call is too small.\r\n"},
      {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
      {kErrorModNotFound, "The specified module could not be found.\r\n"},
      {kErrorProcNotFound, "The specified procedure could not be found.\r\n"},
      {kErrorDirNotEmpty, "The directory is not empty.\r\n"},
      {kErrorBadPathname, "The specified path is invalid.\r\n"},
      {kErrorAlreadyExists, "Cannot create a file when that file already exists.\r\n"},
      {kErrorInvalidStartingCodeseg, "The operating system cannot run %1.\r\n"},
      {kErrorExeMarkedInvalid, "The operating system cannot run %1.\r\n"},
      {kErrorBadExeFormat, "%1 is not a valid Win32 application.\r\n"},
      {kErrorFilenameExcedRange, "The filename or extension is too long.\r\n"},
      {kErrorFileTooLarge, "The file size exceeds the limit allowed and cannot be saved.\r\n"},
      {kErrorMoreData, "More data is available.\r\n"},
      {kErrorNoMoreItems, "No more data is available.\r\n"},
      {kErrorDirectory, "The directory name is invalid.\r\n"},
      {kErrorInvalidAddress, "Attempt to access invalid address.\r\n"},
      {kErrorArithmeticOverflow, "Arithmetic result exceeded 32 bits.\r\n"},
      {kErrorFileInvalid,
       "The volume for a file has been externally altered so that the opened file is no longer "
       "valid.\r\n"},
      {kErrorBadDatabase, "The configuration registry database is corrupt.\r\n"},
      {kErrorKeyDeleted, "Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
      {kErrorNoUnicodeTranslation,
       "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
      {kErrorInvalidDataType, "The specified datatype is invalid.\r\n"},
      {kErrorResourceDataNotFound, "The specified image file did not contain a resource section.\r\n"},
      {kErrorResourceTypeNotFound, "The specified resource type cannot be found in the image file.\r\n"},
      {kErrorResourceNameNotFound, "The specified resource name cannot be found in the image file.\r\n"},
      {kErrorResourceLangNotFound, "The specified resource language ID cannot be found in the image file.\r\n"},
      {kErrorCantResolveFilename, "The name of the file cannot be resolved by the system.\r\n"},
  };
  return messages;
}

// Failure codes with a text of their own in the system message table; the
// FACILITY_WIN32 ones (0x8007xxxx) are not listed, they take the Win32 text.
const std::unordered_map<std::uint32_t, const char*>& StatusMessages() {
  static const std::unordered_map<std::uint32_t, const char*> messages = {
      {0x80004001u, "Not implemented\r\n"},                // E_NOTIMPL
      {0x80004002u, "No such interface supported\r\n"},    // E_NOINTERFACE
      {0x80004003u, "Invalid pointer\r\n"},                // E_POINTER
      {0x80004004u, "Operation aborted\r\n"},              // E_ABORT
      {0x80004005u, "Unspecified error\r\n"},              // E_FAIL
      {0x8000FFFFu, "Catastrophic failure\r\n"},           // E_UNEXPECTED
      {0x80020001u, "Unknown interface.\r\n"},             // DISP_E_UNKNOWNINTERFACE
      {0x80020003u, "Member not found.\r\n"},              // DISP_E_MEMBERNOTFOUND
      {0x80020004u, "Parameter not found.\r\n"},           // DISP_E_PARAMNOTFOUND
      {0x80020005u, "Type mismatch.\r\n"},                 // DISP_E_TYPEMISMATCH
      {0x80020006u, "Unknown name.\r\n"},                  // DISP_E_UNKNOWNNAME
      {0x80020008u, "Bad variable type.\r\n"},             // DISP_E_BADVARTYPE
      {0x80020009u, "Exception occurred.\r\n"},            // DISP_E_EXCEPTION
      {0x8002000Au, "Out of present range.\r\n"},          // DISP_E_OVERFLOW
      {0x8002000Bu, "Invalid index.\r\n"},                 // DISP_E_BADINDEX
      {0x8002000Eu, "Invalid number of parameters.\r\n"},  // DISP_E_BADPARAMCOUNT
      {0x80040110u, "Class does not support aggregation (or class object is remote)\r\n"},
      {0x80040111u, "ClassFactory cannot supply requested class\r\n"},
      {0x80040112u, "Class is not licensed for use\r\n"},               // CLASS_E_NOTLICENSED
      {0x80040154u, "Class not registered\r\n"},                        // REGDB_E_CLASSNOTREG
      {0x800401F0u, "CoInitialize has not been called.\r\n"},           // CO_E_NOTINITIALIZED
      {0x800401F3u, "Invalid class string\r\n"},                        // CO_E_CLASSSTRING
      {0x80010106u, "Cannot change thread mode after it is set.\r\n"},  // RPC_E_CHANGED_MODE
      {0x8001010Eu,                                                     // RPC_E_WRONG_THREAD
       "The application called an interface that was marshalled for a different thread.\r\n"},
  };
  return messages;
}

constexpr std::uint32_t kFacilityWin32Mask = 0xFFFF0000u;
constexpr std::uint32_t kFacilityWin32Failure = 0x80070000u;
// Interface-defined codes (FACILITY_ITF from 0x0200 on) mean whatever the
// interface says; the system has no text for them.
constexpr std::uint32_t kFacilityItfFirst = 0x80040200u;
constexpr std::uint32_t kFacilityItfLast = 0x8004FFFFu;

}  // namespace

DWORD GetLastError() {
  return t_lastError;
}

void SetLastError(DWORD code) {
  t_lastError = code;
}

DWORD SetLastErrorFromErrno(int err) {
  DWORD code = kErrorInvalidFunction;
  switch (err) {
    case 0: code = kErrorSuccess; break;
    case ENOENT: code = kErrorFileNotFound; break;
    case ENOTDIR: code = kErrorPathNotFound; break;
    // A read-only file system could be reported as write-protected media,
    // but callers (and users) of the file services expect "access denied".
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: code = kErrorAccessDenied; break;
    case EMFILE:
    case ENFILE: code = kErrorTooManyOpenFiles; break;
    case ENOMEM: code = kErrorNotEnoughMemory; break;
    case EEXIST: code = kErrorAlreadyExists; break;
    case ENOSPC:
    case EDQUOT: code = kErrorDiskFull; break;
    case ENAMETOOLONG: code = kErrorFilenameExcedRange; break;
    case EINVAL: code = kErrorInvalidParameter; break;
    case EBUSY:
    case ETXTBSY: code = kErrorSharingViolation; break;
    // fcntl locks held by another process.
    case EAGAIN: code = kErrorLockViolation; break;
    case EXDEV: code = kErrorNotSameDevice; break;
    case ENOTEMPTY: code = kErrorDirNotEmpty; break;
    case EBADF: code = kErrorInvalidHandle; break;
    case EFAULT: code = kErrorInvalidAddress; break;
    case EIO: code = kErrorGenFailure; break;
    case EFBIG: code = kErrorFileTooLarge; break;
    case ELOOP: code = kErrorCantResolveFilename; break;
    case ENOEXEC: code = kErrorBadExeFormat; break;
    case EILSEQ: code = kErrorNoUnicodeTranslation; break;
    case ERANGE:
    case EOVERFLOW: code = kErrorArithmeticOverflow; break;
    case ENOSYS: code = kErrorCallNotImplemented; break;
    case ENOTSUP: code = kErrorNotSupported; break;
#if defined(EOPNOTSUPP) && EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP: code = kErrorNotSupported; break;
#endif
    default: break;
  }
  SetLastError(code);
  return code;
}

std::optional<std::string> SystemMessage(DWORD code) {
  const auto& messages = SystemMessages();
  const auto it = messages.find(code);
  if (it == messages.end()) return std::nullopt;
  return std::string(it->second);
}

std::optional<std::string> SystemMessageForStatus(std::uint32_t status) {
  const auto& messages = StatusMessages();
  if (const auto it = messages.find(status); it != messages.end()) return std::string(it->second);
  if ((status & kFacilityWin32Mask) == kFacilityWin32Failure) return SystemMessage(status & 0xFFFFu);
  if (status >= kFacilityItfFirst && status <= kFacilityItfLast) return std::nullopt;
  // Success codes and plain Win32 numbers share the system table, the way
  // FormatMessage looks them up (S_OK is "The operation completed...").
  if (status <= 0xFFFFu) return SystemMessage(status);
  return std::nullopt;
}

}  // namespace platform
