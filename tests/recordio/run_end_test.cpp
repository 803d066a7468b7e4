/*
 * Checks how RunEnd finishes a run, either through endRun() or through reportFatalError(). Neither
 * is expected to return: the fake console throws ConsoleClosed with the run's status, and the
 * tests catch it and then read the boxes, questions and status words the console recorded. The
 * unit table works on files in memory, so the closing of units shows in connected() and openCount.
 * Closing happens once per RunEnd, and the console's records only grow, so tests that loop over
 * cases build a new console, unit table and RunEnd for each.
 */
#include "recordio/run_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "recordio/end_of_run_question.h"
#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"
#include "support/failure_of.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::failureOf;

using testing::ConsoleClosed;
using testing::FakeConsole;
using testing::MemoryFileSystem;

constexpr std::string_view kRawName = "d:\\data\\map\\abc.ari";
constexpr std::string_view kCompanionName = "d:\\data\\map\\abc.se";
constexpr std::string_view kTableName = "d:\\data\\map\\abcari.xls";
// The bar is the separator FakeConsole puts between caption and text, so the caption itself ends
// with a blank.
constexpr std::string_view kBoxPrefix = "Orvane run-time error |";
constexpr std::string_view kTracebackHeader =
    "Image              PC        Routine            Line        Source             \n";

// A console that has no description for one system error code.
class DescribingConsole : public FakeConsole {
 public:
  // An empty description stands for a failed lookup and brings out the fallback text that names
  // the bare error number.
  std::string describeSystemError(uint32_t code) override {
    return code == undescribed ? std::string() : FakeConsole::describeSystemError(code);
  }
  uint32_t undescribed = 0;
};

// Files whose close fails with `closeError` for the handles of written units.
class FailingCloseFileSystem : public MemoryFileSystem {
 public:
  uint32_t close(int handle) override {
    // The handle is released before the error is returned, so openCount falls even for a close
    // that reports failure.
    MemoryFileSystem::close(handle);
    return closeError;
  }
  uint32_t closeError = 0;
};

class RunEndTest : public ::testing::Test {
 protected:
  // Runs an end of the run and returns the status the console was closed with.
  int statusOf(const std::function<void()>& end) {
    // Both ways of ending, closing the console and keeping it open, arrive here as ConsoleClosed.
    // A return without that exception fails the test and gives -1, which matches neither expected
    // status, 0 or 1.
    try {
      end();
    } catch (const ConsoleClosed& closed) {
      return closed.status;
    }
    ADD_FAILURE() << "the run end returned";
    return -1;
  }
  int report(const FatalIoError& e) {
    return statusOf([&] { runEnd.reportFatalError(e); });
  }
  int end() {
    return statusOf([&] { runEnd.endRun(); });
  }
  // No file of that name is in the memory file system unless a test adds it, so opening it as an
  // existing file fails with number 29.
  FatalIoError missingRawFile() {
    return failureOf([&] { units.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld); });
  }
  std::string question(int exitCode) {
    return "ari2xls|" + endOfRunQuestionText(textSetOf(console), exitCode);
  }

  // The order of these members matters: units is constructed from files and console, and runEnd
  // from console and units.
  FailingCloseFileSystem files;
  DescribingConsole console;
  UnitTable units{files, console};
  RunEnd runEnd{console, units};
};

TEST_F(RunEndTest, FatalErrorShowsDiagnosticWithTracebackThenAsksWithExitCode1) {
  EXPECT_EQ(report(missingRawFile()), 1);
  ASSERT_EQ(console.boxes.size(), 1u);
  // Only the start is compared, because the frame lines after the header depend on the build and
  // the call stack.
  EXPECT_TRUE(console.boxes[0].starts_with(
      std::string(kBoxPrefix) +
      "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\abc.ari\r\n" +
      std::string(kTracebackHeader)))
      << console.boxes[0];
  EXPECT_EQ(console.statusWords, std::vector<std::string>{"Finished"});
  EXPECT_EQ(console.questions, std::vector<std::string>{question(1)});
  EXPECT_TRUE(console.lines.empty());
  EXPECT_FALSE(console.keptOpen);
}

TEST_F(RunEndTest, SystemErrorBoxComesFirstOnlyWhenThereIsOne) {
  struct Case {
    uint32_t systemError;
    uint32_t undescribed;
    std::vector<std::string> firstBoxes;
  };
  // Error 0 gives no extra box; 13 gives its description in a box before the diagnostic; 13
  // without a description still gives that box, with the fallback text.
  const Case cases[] = {
      {0, 0, {}},
      {13, 0, {std::string(kBoxPrefix) + "kovan: system error 13"}},
      {13,
       13,
       {std::string(kBoxPrefix) + "kovan: FormatMessage failed for sysmem message number 13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systemError);
    DescribingConsole caseConsole;
    caseConsole.undescribed = c.undescribed;
    UnitTable caseUnits{files, caseConsole};
    RunEnd caseEnd{caseConsole, caseUnits};
    FatalIoError e = failureOf([&] { raiseFatalError(kOpenFailure, 9, "d:\\x", c.systemError); });
    try {
      caseEnd.reportFatalError(e);
    } catch (const ConsoleClosed& closed) {
      EXPECT_EQ(closed.status, 1);
    }
    // One more than the listed boxes, for the diagnostic that comes last in each case: 1, 2 and 2
    // boxes.
    ASSERT_EQ(caseConsole.boxes.size(), c.firstBoxes.size() + 1);
    for (std::size_t i = 0; i < c.firstBoxes.size(); ++i) {
      EXPECT_EQ(caseConsole.boxes[i], c.firstBoxes[i]);
    }
    EXPECT_TRUE(caseConsole.boxes.back().starts_with(std::string(kBoxPrefix) +
                                                     "kovan: severe (30): open failure, unit 9, "
                                                     "file d:\\x\r\n" +
                                                     std::string(kTracebackHeader)));
    EXPECT_EQ(caseConsole.questions.size(), 1u);
  }
}

TEST_F(RunEndTest, DiagnosticTextIsCappedAt16384Bytes) {
  // The name alone is longer than the limit, so the cut falls inside it and neither the line end
  // nor the traceback is reached.
  FatalIoError e = failureOf([] { raiseFatalError(kFileNotFound, 8, std::string(20000, 'x')); });
  report(e);
  ASSERT_EQ(console.boxes.size(), 1u);
  // The limit covers the text without the caption: 23 characters of prefix plus 16384 make 16407.
  EXPECT_EQ(console.boxes[0].size(), kBoxPrefix.size() + 16384);
  EXPECT_TRUE(console.boxes[0].starts_with(std::string(kBoxPrefix) + "kovan: severe (29): "));
}

TEST_F(RunEndTest, OnlySevereDiagnosticsCarryTheTraceback) {
  FatalIoError e = failureOf([] { raiseFatalError(kFileNotFound, 8, "d:\\y"); });
  // Changing only the severity keeps number and message the same. The word in the text becomes
  // "error", and the comparison of the whole box shows that nothing follows the line end.
  e.severity = Severity::kError;
  report(e);
  EXPECT_EQ(console.boxes, std::vector<std::string>{std::string(kBoxPrefix) +
                                                    "kovan: error (29): file not found, unit 8, "
                                                    "file d:\\y\r\n"});
}

TEST_F(RunEndTest, BothEndsCloseUnitsPassingOverAHeldOne) {
  for (bool fatal : {false, true}) {
    SCOPED_TRACE(fatal ? "fatal error" : "normal end");
    MemoryFileSystem caseFiles;
    FakeConsole caseConsole;
    UnitTable caseUnits{caseFiles, caseConsole};
    RunEnd caseEnd{caseConsole, caseUnits};
    caseFiles.files[std::string(kRawName)].bytes = "1 2 3\n";
    caseUnits.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld);
    caseUnits.openUnit(kCompanionUnit, kCompanionName, OpenStatus::kUnknown);
    caseUnits.openUnit(kTableUnit, kTableName, OpenStatus::kUnknown);
    caseUnits.unit(kTableUnit).writeRecord("abc");
    // Keeps the companion unit held, as during a statement, while the run ends. The closing must
    // skip it and still reach the table unit.
    StatementHold hold(caseUnits.unit(kCompanionUnit));

    int status = -1;
    try {
      if (fatal) {
        caseEnd.reportFatalError(failureOf([] { raiseFatalError(kEndOfFile, 8, "d:\\z"); }));
      } else {
        caseEnd.endRun();
      }
    } catch (const ConsoleClosed& closed) {
      status = closed.status;
    }
    EXPECT_EQ(status, fatal ? 1 : 0);
    EXPECT_FALSE(caseUnits.unit(kRawChannelUnit).connected());
    EXPECT_FALSE(caseUnits.unit(kTableUnit).connected());
    EXPECT_TRUE(caseUnits.unit(kCompanionUnit).connected());
    // Three units were opened and two closed; the held one remains.
    EXPECT_EQ(caseFiles.openCount, 1);
    EXPECT_EQ(caseFiles.files[std::string(kTableName)].bytes, "abc\r\n");
    EXPECT_EQ(caseConsole.statusWords, std::vector<std::string>{"Finished"});
    EXPECT_EQ(caseConsole.boxes.size(), fatal ? 1u : 0u);
    EXPECT_TRUE(caseConsole.lines.empty());
  }
}

TEST_F(RunEndTest, NormalEndWritesNothingAndAsksWithExitCode0) {
  // Answering no leads to keepOpen(), which also throws ConsoleClosed, so the status can still be
  // read.
  console.answerYes = false;
  EXPECT_EQ(end(), 0);
  EXPECT_TRUE(console.lines.empty());
  EXPECT_TRUE(console.boxes.empty());
  EXPECT_EQ(console.questions, std::vector<std::string>{question(0)});
  EXPECT_TRUE(console.keptOpen);
}

TEST_F(RunEndTest, AnswersAndTextSetsForBothEnds) {
  struct Case {
    bool fatal;
    bool yes;
    bool japanese;
  };
  // Between them the four cases run each end with each answer and with each text set.
  for (Case c : {Case{false, true, false}, Case{false, false, true}, Case{true, false, false},
                 Case{true, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.fatal << c.yes << c.japanese);
    DescribingConsole caseConsole;
    caseConsole.answerYes = c.yes;
    caseConsole.japanese = c.japanese;
    UnitTable caseUnits{files, caseConsole};
    RunEnd caseEnd{caseConsole, caseUnits};
    int status = -1;
    try {
      if (c.fatal) {
        caseEnd.reportFatalError(failureOf([] { raiseFatalError(kSyntaxError, -3, "CONIN$"); }));
      } else {
        caseEnd.endRun();
      }
    } catch (const ConsoleClosed& closed) {
      status = closed.status;
    }
    // Picked straight from the flag, not through textSetOf() as in question(), so a wrong choice
    // of language would show.
    const ConsoleTextSet& texts = c.japanese ? japaneseTextSet() : englishTextSet();
    EXPECT_EQ(status, c.fatal ? 1 : 0);
    EXPECT_EQ(caseConsole.keptOpen, !c.yes);
    EXPECT_EQ(caseConsole.statusWords, std::vector<std::string>{std::string(texts.finished)});
    EXPECT_EQ(caseConsole.questions,
              std::vector<std::string>{"ari2xls|" + endOfRunQuestionText(texts, c.fatal ? 1 : 0)});
  }
}

TEST_F(RunEndTest, UnitsAreClosedOncePerRun) {
  report(missingRawFile());
  // Opened after the first report has done its closing. If the second report closed units again,
  // this one would no longer be connected.
  units.openUnit(kTableUnit, kTableName, OpenStatus::kUnknown);
  report(missingRawFile());
  EXPECT_TRUE(units.unit(kTableUnit).connected());
}

TEST_F(RunEndTest, FailureWhileClosingIsReportedAndClosingNotRestarted) {
  for (bool fatal : {false, true}) {
    SCOPED_TRACE(fatal ? "fatal error" : "normal end");
    FailingCloseFileSystem caseFiles;
    // Every close now reports error 28, so the closing fails at the first unit it reaches, unit 8.
    caseFiles.closeError = 28;
    DescribingConsole caseConsole;
    UnitTable caseUnits{caseFiles, caseConsole};
    RunEnd caseEnd{caseConsole, caseUnits};
    caseFiles.files[std::string(kRawName)].bytes = "";
    caseUnits.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld);
    caseUnits.unit(kRawChannelUnit).writeRecord("a");
    caseUnits.openUnit(kTableUnit, kTableName, OpenStatus::kUnknown);
    caseUnits.unit(kTableUnit).writeRecord("b");

    int status = -1;
    try {
      if (fatal) {
        caseEnd.reportFatalError(failureOf([] { raiseFatalError(kEndOfFile, 9, "d:\\z"); }));
      } else {
        caseEnd.endRun();
      }
    } catch (const ConsoleClosed& closed) {
      status = closed.status;
    }
    // A normal end also finishes with 1 here, because the failed closing turns it into a fatal
    // one.
    EXPECT_EQ(status, 1);
    // In the fatal case box 0 holds the end-of-file diagnostic that started the end, so the two
    // boxes of the closing failure are at 1 and 2, otherwise at 0 and 1.
    std::size_t first = fatal ? 1 : 0;
    ASSERT_EQ(caseConsole.boxes.size(), first + 2);
    EXPECT_EQ(caseConsole.boxes[first], std::string(kBoxPrefix) + "kovan: system error 28");
    EXPECT_TRUE(caseConsole.boxes[first + 1].starts_with(
        std::string(kBoxPrefix) + "kovan: severe (38): error during write, unit 8, file " +
        std::string(kRawName) + "\r\n"))
        << caseConsole.boxes[first + 1];
    // The closing stopped at the failing unit and was not started again.
    EXPECT_TRUE(caseUnits.unit(kTableUnit).connected());
    // Even with a second failure on the way, the status word is set once and the question asked
    // once, with the final exit code 1.
    EXPECT_EQ(caseConsole.statusWords.size(), 1u);
    EXPECT_EQ(caseConsole.questions,
              std::vector<std::string>{"ari2xls|" + endOfRunQuestionText(englishTextSet(), 1)});
  }
}

}  // namespace
}  // namespace ari2xls
