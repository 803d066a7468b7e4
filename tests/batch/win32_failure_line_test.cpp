#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "batch/failure_line.h"
#include "console/system_error_description.h"
#include "recordio/fatal_io_error.h"

namespace ari2xls {
namespace {

// A Windows error code is worded as Windows words it, never as the C library's errno of the same
// number (32 is a broken pipe there, a sharing violation here).
TEST(Win32FailureLineTest, AWindowsErrorIsWordedAsTheSystemWordsIt) {
  for (DWORD code : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_DISK_FULL}) {
    SCOPED_TRACE(code);
    const std::string reason = failureReason(kOpenFailure, code);
    EXPECT_EQ(reason, systemErrorDescription(code));
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason, std::strerror(static_cast<int>(code)));
  }
}

}  // namespace
}  // namespace ari2xls
