#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/system_error_description.h"

namespace ari2xls {
namespace {

// The system's text, shown as a phrase on a line of its own: no line end and no full stop at
// its end, in code page 932; none for a code the system has no text for.
TEST(ConsoleWin32SystemErrorDescriptionTest, IsTheSystemsTextWithoutItsEnd) {
  for (DWORD code :
       {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
    SCOPED_TRACE(code);
    std::string text = systemErrorDescription(code);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_NE(text.back(), ' ') << text;
  }
  EXPECT_EQ(systemErrorDescription(0x2000fffeu), "");
}

}  // namespace
}  // namespace ari2xls
