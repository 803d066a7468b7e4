/*
 * Pins down small text and error rules: blank padding and cutting of fixed-length text, comparison
 * and trimming that treat blanks as filler, table indices checked against their bounds, and the
 * exact wording of diagnostics. The tests share no state.
 */
#include "recordio/fixed_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "recordio/checked_table.h"
#include "recordio/diagnostic_catalog.h"
#include "recordio/fatal_io_error.h"

namespace ari2xls {
namespace {

TEST(FixedTextTest, AssignmentPadsAndCuts) {
  FixedText<6> text;
  text.assign({"ab", "cd"});
  EXPECT_EQ(text.view(), "abcd  ");
  // The two pieces join to eight characters, of which the first six stay.
  text.assign({"abcd", "efgh"});
  EXPECT_EQ(text.view(), "abcdef");
  text.assign("");
  EXPECT_EQ(text.view(), "      ");
}

TEST(FixedTextTest, ComparisonExtendsTheShorterWithBlanks) {
  EXPECT_TRUE(textEquals(" ", " "));
  EXPECT_TRUE(textEquals("ab", "ab   "));
  EXPECT_TRUE(textEquals("", "   "));
  // The length is given because a view made from the literal alone would stop at the NUL, be empty
  // and so equal a blank.
  EXPECT_FALSE(textEquals(std::string_view("\0", 1), " "));
  EXPECT_FALSE(textEquals("\t", " "));
  EXPECT_FALSE(textEquals("ab", "abc"));
}

TEST(FixedTextTest, TrimDropsBlanksAndNulsAtBothEnds) {
  EXPECT_EQ(trimBlanksAndNuls(std::string_view(" \0a b\0 ", 7)), "a b");
  EXPECT_EQ(trimBlanksAndNuls("   "), "");
  // Runs of blanks and NULs of every length after a name and before it, with bytes that differ
  // from a blank or a NUL by one bit among them.
  for (std::size_t before = 0; before <= 10; ++before) {
    for (std::size_t after = 0; after <= 20; ++after) {
      for (const std::string_view name : {"a", "x\x01y", "\x21", "\x30 \x60", "d:\\map\\abc.ari"}) {
        std::string text;
        // NULs and blanks are mixed differently on each side: four leading ones are NUL, blank,
        // blank, NUL, four trailing ones blank, blank, NUL, blank.
        for (std::size_t i = 0; i < before; ++i) text += i % 3 == 0 ? '\0' : ' ';
        text += name;
        for (std::size_t i = 0; i < after; ++i) text += i % 5 == 2 ? '\0' : ' ';
        EXPECT_EQ(trimBlanksAndNuls(text), name) << before << " " << after << " " << name;
      }
    }
  }
}

TEST(CheckedTableTest, IndexOutsideItsBoundsIsDiagnostic161) {
  CheckedTable<float, 64, 3> table;
  table.at(64, 3) = 1.0f;
  EXPECT_EQ(table.at(64, 3), 1.0f);
  // Both indices start at 1, so each pair is one step past a single bound.
  for (auto [row, col] : {std::pair{0, 1}, {65, 1}, {1, 0}, {1, 4}}) {
    try {
      table.at(row, col);
      ADD_FAILURE() << row << "," << col;
    } catch (const FatalIoError& e) {
      EXPECT_EQ(e.number, kBoundsExceeded);
      EXPECT_FALSE(e.unit.has_value());
      EXPECT_EQ(DiagnosticCatalog::diagnosticLine(e),
                "kovan: severe (161): Program Exception - array bounds exceeded\r\n");
    }
  }
}

TEST(DiagnosticCatalogTest, DiagnosticLineNamesUnitAndFile) {
  FatalIoError e;
  e.number = kFileNotFound;
  e.unit = 8;
  e.fileName = "d:\\data\\map\\abc.ari";
  EXPECT_EQ(DiagnosticCatalog::diagnosticLine(e),
            "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\abc.ari\r\n");
  e.number = kConversionError;
  e.unit = -3;
  e.fileName = "CONIN$";
  EXPECT_EQ(DiagnosticCatalog::diagnosticLine(e),
            "kovan: severe (64): input conversion error, unit -3, file CONIN$\r\n");
  // The unit and file are still set, yet the line for an unknown number leaves them out and ends
  // in a bare line feed.
  e.number = 12345;
  EXPECT_EQ(DiagnosticCatalog::diagnosticLine(e), "kovan: severe (12345): Message not found\n");
}

}  // namespace
}  // namespace ari2xls
