// Tests of the per-thread last error and the system messages the event log
// receives for it.

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/LastError.h"

namespace {

using namespace platform;

// Checks three things in turn: the error slot that SetLastError and GetLastError share, the
// translation of errno values into that slot, and the lookup of message text. Apart from the
// thread test, the tests are table driven: a row supplies an input and its expected result, and
// SCOPED_TRACE puts the input into any failure report. Plain codes go through SystemMessage and
// 32-bit status values through SystemMessageForStatus, and both return an empty optional when
// there is no text. The slot outlives a single check, so a test that reads it first stores a known
// value.
TEST(LastError, IsPerThread) {
  SetLastError(kErrorAccessDenied);
  // Starts at a value other than kErrorSuccess, so the check below passes only if the new thread
  // really read a fresh slot.
  DWORD seenByOther = 0xFFFFFFFF;
  std::thread other([&seenByOther] {
    seenByOther = GetLastError();
    SetLastError(kErrorFileNotFound);
  });
  // The join orders the other thread's write to seenByOther before the read below; without it the
  // two would race.
  other.join();
  EXPECT_EQ(seenByOther, kErrorSuccess);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

// Several errno values share one code, such as EACCES, EPERM, EISDIR and EROFS, so the mapping
// can't be reversed.
TEST(LastError, MapsErrno) {
  const struct {
    int err;
    DWORD code;
  } cases[] = {
      {0, kErrorSuccess},
      {ENOENT, kErrorFileNotFound},
      {ENOTDIR, kErrorPathNotFound},
      {EACCES, kErrorAccessDenied},
      {EPERM, kErrorAccessDenied},
      {EISDIR, kErrorAccessDenied},
      {EROFS, kErrorAccessDenied},
      {EMFILE, kErrorTooManyOpenFiles},
      {ENOMEM, kErrorNotEnoughMemory},
      {EEXIST, kErrorAlreadyExists},
      {ENOSPC, kErrorDiskFull},
      {ENAMETOOLONG, kErrorFilenameExcedRange},
      {EINVAL, kErrorInvalidParameter},
      {EBUSY, kErrorSharingViolation},
      {ETXTBSY, kErrorSharingViolation},
      {EXDEV, kErrorNotSameDevice},
      {ENOTEMPTY, kErrorDirNotEmpty},
      {EBADF, kErrorInvalidHandle},
      {EDOM, kErrorInvalidFunction},  // nothing closer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // Overwrites what the previous row left. Otherwise EPERM, which follows EACCES with the same
    // code, would pass even if nothing were stored.
    SetLastError(0xDEAD);
    EXPECT_EQ(SetLastErrorFromErrno(c.err), c.code);
    EXPECT_EQ(GetLastError(), c.code);
  }
}

TEST(LastError, EveryCodeHasOneLineMessage) {
  // Every code the header defines can reach the event log.
  const DWORD codes[] = {
      kErrorSuccess,
      kErrorInvalidFunction,
      kErrorFileNotFound,
      kErrorPathNotFound,
      kErrorTooManyOpenFiles,
      kErrorAccessDenied,
      kErrorInvalidHandle,
      kErrorNotEnoughMemory,
      kErrorBadFormat,
      kErrorInvalidData,
      kErrorOutOfMemory,
      kErrorNotSameDevice,
      kErrorNoMoreFiles,
      kErrorWriteProtect,
      kErrorGenFailure,
      kErrorSharingViolation,
      kErrorLockViolation,
      kErrorHandleEof,
      kErrorNotSupported,
      kErrorFileExists,
      kErrorInvalidParameter,
      kErrorDiskFull,
      kErrorInsufficientBuffer,
      kErrorInvalidName,
      kErrorModNotFound,
      kErrorProcNotFound,
      kErrorDirNotEmpty,
      kErrorBadPathname,
      kErrorAlreadyExists,
      kErrorBadExeFormat,
      kErrorFilenameExcedRange,
      kErrorFileTooLarge,
      kErrorMoreData,
      kErrorNoMoreItems,
      kErrorDirectory,
      kErrorInvalidAddress,
      kErrorArithmeticOverflow,
      kErrorNoUnicodeTranslation,
      kErrorResourceDataNotFound,
      kErrorResourceTypeNotFound,
      kErrorResourceNameNotFound,
      kErrorResourceLangNotFound,
      kErrorInvalidDataType,
      kErrorFileInvalid,
      kErrorBadDatabase,
      kErrorKeyDeleted,
      kErrorInvalidStartingCodeseg,
      kErrorExeMarkedInvalid,
      kErrorCallNotImplemented,
      kErrorCantResolveFilename,
  };
  for (const DWORD code : codes) {
    SCOPED_TRACE(code);
    const auto message = SystemMessage(code);
    // ASSERT rather than EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE(message.has_value());
    // Three is one character of text plus CR LF; it also keeps size() - 2 from wrapping around.
    ASSERT_GE(message->size(), 3u);
    EXPECT_EQ(message->substr(message->size() - 2), "\r\n");
    // Finds the first CR or LF of either kind, so a break inside the text fails. "Access is
    // denied." has 17 characters, giving a size of 19 and a first hit at 17.
    EXPECT_EQ(message->find_first_of("\r\n"), message->size() - 2);
  }
}

// Literal numbers tie the texts to the values themselves, not to the header's constants. The %1 of
// code 193 comes back unexpanded.
TEST(LastError, SystemMessageTexts) {
  const struct {
    DWORD code;
    const char* text;
  } cases[] = {
      {0, "The operation completed successfully.\r\n"},
      {2, "The system cannot find the file specified.\r\n"},
      {5, "Access is denied.\r\n"},
      {87, "The parameter is incorrect.\r\n"},
      {193, "%1 is not a valid Win32 application.\r\n"},
      {1812, "The specified image file did not contain a resource section.\r\n"},
      {1813, "The specified resource type cannot be found in the image file.\r\n"},
      {1814, "The specified resource name cannot be found in the image file.\r\n"},
      {1815, "The specified resource language ID cannot be found in the image file.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SystemMessage(c.code), c.text);
  }
  EXPECT_FALSE(SystemMessage(0xFFFF).has_value());
  // A status value is not a plain code: the same number does have a text in SystemMessageForStatus
  // below.
  EXPECT_FALSE(SystemMessage(0x80004005u).has_value());
}

// Values of the form 0x8007xxxx carry a plain code in the low 16 bits: 0x80070057 holds 0x57,
// which is 87, and gives that code's text.
TEST(LastError, StatusMessages) {
  const struct {
    std::uint32_t status;
    const char* text;  // nullptr: no system text
  } cases[] = {
      {0x00000000u, "The operation completed successfully.\r\n"},
      {0x80070002u, "The system cannot find the file specified.\r\n"},
      {0x80070005u, "Access is denied.\r\n"},
      {0x80070057u, "The parameter is incorrect.\r\n"},
      {0x8007000Eu, "Not enough memory resources are available to complete this operation.\r\n"},
      {0x80004001u, "Not implemented\r\n"},
      {0x80004002u, "No such interface supported\r\n"},
      {0x80004003u, "Invalid pointer\r\n"},
      {0x80004004u, "Operation aborted\r\n"},
      {0x80004005u, "Unspecified error\r\n"},
      {0x8000FFFFu, "Catastrophic failure\r\n"},
      {0x80040110u, "Class does not support aggregation (or class object is remote)\r\n"},
      {0x80040111u, "ClassFactory cannot supply requested class\r\n"},
      {0x80040154u, "Class not registered\r\n"},
      {0x800401F3u, "Invalid class string\r\n"},
      {0x80020009u, "Exception occurred.\r\n"},
      {0x80040200u, nullptr},  // first interface-defined code
      {0x8004FFFFu, nullptr},
      {0x8007FFFFu, nullptr},  // Win32 code without a message
      {0xC0000005u, nullptr},
      {0x80001234u, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.status);
    const auto message = SystemMessageForStatus(c.status);
    // Rows without text need their own check, since a string can't be compared with a null char
    // pointer.
    if (c.text) {
      EXPECT_EQ(message, c.text);
    } else {
      EXPECT_FALSE(message.has_value());
    }
  }
}

}  // namespace
