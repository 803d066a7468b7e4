// Names with a line end or another control byte in them (operands, host paths, file names) are
// quoted in every message, so that each message stays one line; plain names stay as they are and
// the diagnostics keep their DOS names byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

using NameQuotingTest = E2eTest;

constexpr const char* kTryHelp = "Try 'ari2xls --help' for more information.\n";

/// Makes the directory `path`, its parents existing.
void makeDirectory(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

TEST_F(NameQuotingTest, BatchLinesQuoteOperandsAndTablePaths) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows file names cannot hold control characters";
  const DataSet set = workedExampleDataSet();
  // A folder whose name holds a line end, and data sets whose names hold a DEL and an escape.
  const std::string folder = driveRoot() + "/run\n7";
  const std::string shownFolder = "'" + driveRoot() + "/run'$'\\n''7";
  makeDirectory(folder);
  writeDriveFile("run\n7/abc.ari", set.rawChannelFileText());
  writeDriveFile("run\n7/abc.se", set.companionFileText());
  writeDriveFile("run\n7/nose.ari", set.rawChannelFileText());
  writeDriveFile("run\n7/nose.se", "");  // empty: its read fails
  writeDriveFile("a\x7f.ari", set.rawChannelFileText());
  writeDriveFile("a\x7f.se", set.companionFileText());

  RunResult result = run("", {.args = {"-v", folder + "/abc.ari", folder + "/nose.ari",
                                       driveRoot() + "/a\x7f.ari", driveRoot() + "/x\x1b[2K.ari",
                                       "a\nb.ari", "'q.ari", driveRoot() + "/it's.ari"}});

  EXPECT_EQ(result.out, shownFolder + "/abcari.xls'\n'" + driveRoot() + "/a'$'\\177''ari.xls'\n");
  EXPECT_EQ(result.err,
            // The file the failure is in is named by its host path, quoted as the operand is.
            "ari2xls: " + shownFolder + "/nose.ari': " + shownFolder +
                "/nose.se': the file ends before all of its values (error 24)\n"
                "ari2xls: '" +
                driveRoot() +
                "/x'$'\\033''[2K.ari': skipped: the base name holds a character file names may "
                "not hold\n"
                "ari2xls: 'a'$'\\n''b.ari': skipped: the base name holds a character file names "
                "may not hold\n"
                // A name that begins with an apostrophe would read as a quoted one.
                "ari2xls: ''\\''q.ari': skipped: the base name holds an apostrophe\n"
                "ari2xls: " +
                driveRoot() +
                "/it's.ari: skipped: the base name holds an apostrophe\n"
                "ari2xls: 2 data sets converted, 1 failed, 0 up to date, 4 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
}

TEST_F(NameQuotingTest, WorkbookFailureLineQuotesItsNames) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows file names cannot hold control characters";
  if (!kWorkbookBuilt) GTEST_SKIP() << "the converter is built without the workbook writer";
  const DataSet set = workedExampleDataSet();
  writeDriveFile("a\x7f.ari", set.rawChannelFileText());
  writeDriveFile("a\x7f.se", set.companionFileText());
  // A directory where the workbook would go.
  makeDirectory(driveRoot() +
                "/a\x7f"
                "ari.xlsx");

  RunResult result = run("", {.args = {"--workbook", driveRoot() + "/a\x7f.ari"}});

  EXPECT_EQ(result.err, "ari2xls: '" + driveRoot() + "/a'$'\\177''.ari': the workbook '" +
                            driveRoot() +
                            "/a'$'\\177''ari.xlsx' cannot be written: Is a directory\n"
                            "ari2xls: 0 data sets converted, 1 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
}

TEST_F(NameQuotingTest, HostPathLineAfterABoxIsOneLine) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows file names cannot hold control characters";
  const struct {
    const char* what;
    std::string folder;  ///< relative to the drive root, for --data-dir
    std::string typed;
    std::string diagnostic;
    std::string note;  ///< the line after the diagnostic's box, without "ari2xls: "
  } kCases[] = {
      {"a folder with a line end", "lab\nx", "zzz\n",
       "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\zzz.ari",
       "d:\\data\\map\\zzz.ari is '" + driveRoot() + "/lab'$'\\n''x/zzz.ari'"},
      {"a typed name with a DEL", "lab", "a\x7f\n",
       "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\a\x7f.ari",
       "'d:\\data\\map\\a'$'\\177''.ari' is '" + driveRoot() + "/lab/a'$'\\177''.ari'"},
  };
  for (const auto& c : kCases) {
    makeDirectory(driveRoot() + "/" + c.folder);

    RunResult result = run(c.typed, {.args = {"--data-dir", driveRoot() + "/" + c.folder}});

    StderrBoxes parsed = parseBoxes(result.err);
    ASSERT_GE(parsed.boxes.size(), 2u) << c.what << ": " << result.err;
    ASSERT_FALSE(parsed.boxes[0].text.empty()) << c.what;
    EXPECT_EQ(parsed.boxes[0].text[0], c.diagnostic) << c.what;
    EXPECT_EQ(parsed.boxes[0].notes, std::vector<std::string>{"ari2xls: " + c.note}) << c.what;
    EXPECT_TRUE(result.err.ends_with("[OK]\nari2xls: " + c.note + "\n" + endOfRunQuestion(1)))
        << c.what << ": " << result.err;
    EXPECT_EQ(describeEnd(result), "exit 1") << c.what;
  }
}

TEST_F(NameQuotingTest, CommandLineProblemsStayOneLine) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } kCases[] = {
      {{"--drive", "dd\nx"}, "invalid drive mapping 'dd'$'\\n''x' (expected LETTER=DIR)"},
      {{"--bo\ngus"}, "unrecognized option '--bo'$'\\n''gus'"},
      {{"--drive", "dd"}, "invalid drive mapping 'dd' (expected LETTER=DIR)"},
  };
  for (const auto& c : kCases) {
    RunResult result = run("", {.args = c.args});

    EXPECT_EQ(result.err, "ari2xls: " + c.problem + "\n" + kTryHelp);
    EXPECT_EQ(describeEnd(result), "exit 2") << c.problem;
  }
}

}  // namespace
}  // namespace e2e
