#include "hostfs/win32_error_refusal.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace ari2xls {
namespace {

TEST(HostFsWin32ErrorRefusalTest, MapsEachWindowsErrorToItsRefusal) {
  struct Case {
    DWORD error;
    OpenRefusal refusal;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, OpenRefusal::kNotFound},
      {ERROR_PATH_NOT_FOUND, OpenRefusal::kNotFound},
      {ERROR_DIRECTORY, OpenRefusal::kNotFound},
      {ERROR_ACCESS_DENIED, OpenRefusal::kAccessDenied},
      {ERROR_WRITE_PROTECT, OpenRefusal::kAccessDenied},
      {ERROR_FILE_READ_ONLY, OpenRefusal::kAccessDenied},
      {ERROR_TOO_MANY_OPEN_FILES, OpenRefusal::kTooManyFiles},
      {ERROR_INVALID_DRIVE, OpenRefusal::kInvalidDrive},
      {ERROR_INVALID_NAME, OpenRefusal::kInvalidName},
      {ERROR_BAD_PATHNAME, OpenRefusal::kInvalidName},
      {ERROR_FILENAME_EXCED_RANGE, OpenRefusal::kInvalidName},
      {ERROR_NO_UNICODE_TRANSLATION, OpenRefusal::kInvalidName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    OpenResult result = refusalOfWindowsError(c.error);
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(result.systemError, 0u);
    EXPECT_EQ(result.handle, -1);
  }
}

// A sharing or lock violation is another program's hold on the file: an open failure with the
// error, never access denied, which would start the read-only retry. Full disks and every
// other error carry their code too.
TEST(HostFsWin32ErrorRefusalTest, SharingViolationsAndAnyOtherErrorAreOpenFailuresCarryingIt) {
  for (DWORD error :
       {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL,
        ERROR_NOT_READY, ERROR_GEN_FAILURE, ERROR_INVALID_PARAMETER, ERROR_NETWORK_BUSY}) {
    SCOPED_TRACE(error);
    OpenResult result = refusalOfWindowsError(error);
    EXPECT_EQ(result.refusal, OpenRefusal::kOther);
    EXPECT_EQ(result.systemError, error);
    EXPECT_EQ(result.handle, -1);
  }
}

}  // namespace
}  // namespace ari2xls
