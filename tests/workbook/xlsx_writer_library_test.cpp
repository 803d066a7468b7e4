#include "workbook/xlsx_writer_library.h"

#include <gtest/gtest.h>

#include <string>

namespace ari2xls {
namespace {

TEST(XlsxWriterLibraryTest, LoadsEveryFunctionOrSaysWhyNot) {
  std::string reason;
  const XlsxWriterLibrary* library = xlsxWriterLibrary(reason);
  ASSERT_NE(library, nullptr) << reason;
  EXPECT_NE(library->workbookNewOpt, nullptr);
  EXPECT_NE(library->strerror, nullptr);
  EXPECT_STREQ(library->strerror(LXW_NO_ERROR), "No error.");

  // Without the library, only the workbook fails, and the reason names what was missing.
  XlsxWriterLibrary missing{};
  EXPECT_FALSE(loadXlsxWriterLibrary("libxlsxwriter.so.999", missing, reason));
  EXPECT_NE(reason.find("libxlsxwriter.so.999"), std::string::npos) << reason;
  // A library without these functions is no libxlsxwriter.
  reason.clear();
  EXPECT_FALSE(loadXlsxWriterLibrary("libz.so.1", missing, reason));
  EXPECT_NE(reason.find("workbook_new_opt"), std::string::npos) << reason;
}

}  // namespace
}  // namespace ari2xls
