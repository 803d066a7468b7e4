/*
 * Pins the exact text failureLine builds from an operand, a file, a diagnostic number and a system
 * error, then checks that failureReason has words for the catalogue's entries. The first test is a
 * table of whole lines. Expected words that come from the host are fetched at run time through
 * strerror or systemErrorDescription, so the table holds whatever wording the host uses.
 */
#include "batch/failure_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/system_error_description.h"
#include "recordio/diagnostic_catalog.h"
#include "recordio/fatal_io_error.h"

namespace ari2xls {
namespace {

struct LineCase {
  const char* what;
  std::string operand;
  std::string file;
  int16_t number;
  // 0 stands for no system error; the reason then follows from number alone, as kFileNotFound with
  // 0 still reads as ENOENT's text.
  uint32_t systemError;
  std::string line;
};

TEST(FailureLineTest, NamesTheOperandTheFileAndTheReasonWithTheNumberLast) {
  const LineCase cases[] = {
      {"in the operand's own file", "run8/bad.ari", "", kSyntaxError, 0,
       "run8/bad.ari: a value is not a number (error 59)"},
      {"a refusal of the system's, in another file", "run8/nose.ari", "run8/nose.se", kFileNotFound,
       0, "run8/nose.ari: run8/nose.se: " + std::string(std::strerror(ENOENT)) + " (error 29)"},
      {"no access", "a.ari", "aari.xls", kPermissionDenied, 0,
       "a.ari: aari.xls: " + std::string(std::strerror(EACCES)) + " (error 9)"},
      {"the system's own error wins over the plain words", "a.ari", "aari.xls", kWriteError, ENOSPC,
       "a.ari: aari.xls: " + systemErrorDescription(ENOSPC) + " (error 38)"},
      {"an open failure without a system error", "a.ari", "a.se", kOpenFailure, 0,
       "a.ari: a.se: the file cannot be opened (error 30)"},
      {"a failure of the whole batch names nothing", "", "", kDivisionFlaw, 0,
       "the processor divides wrongly: please update the processor (error 201)"},
      {"a number the catalogue lacks keeps its number", "a.ari", "", 777, 0,
       "a.ari: an unknown failure (error 777)"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failureLine(c.operand, c.file, c.number, c.systemError), c.line);
  }
}

// Every diagnostic of the catalogue has plain words of its own: none is left with the
// diagnostic's template, its unit or its DOS name.
TEST(FailureLineTest, EveryDiagnosticOfTheCatalogueHasPlainWords) {
  int entries = 0;
  // Numbers without an entry are skipped, and an entry above 1000 would go unchecked.
  for (int number = 0; number <= 1000; ++number) {
    const DiagnosticEntry* entry = DiagnosticCatalog::find(static_cast<int16_t>(number));
    if (entry == nullptr) continue;
    ++entries;
    SCOPED_TRACE(number);
    const std::string reason = failureReason(static_cast<int16_t>(number), 0);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(entry->plainWords.empty());
    for (const char* leftover : {"%", "unit", "\r", "\n"}) {
      EXPECT_EQ(reason.find(leftover), std::string::npos) << reason;
    }
    // find gives 0 only when the template begins with the reason; a reason found further in, or
    // not at all, passes.
    EXPECT_NE(std::string(entry->messageTemplate).find(reason), 0u) << "the template's words";
  }
  // Without this floor the loop would pass even if find returned null for every number.
  EXPECT_GE(entries, 15);
}

}  // namespace
}  // namespace ari2xls
