// --output-dir DIR: a batch writes its tables (and workbooks) into DIR in place of each data
// set's folder, so that an archive that may not be written is converted all the same; DIR keeps
// the rules of the drive's directory, and tables that would meet there keep the twins' rule.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"

namespace e2e {
namespace {

class OutputDirTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    std::filesystem::create_directories(output());
  }
  /// The folder the tables go to.
  std::string output() const { return driveRoot() + "/out"; }
  /// The host path of `name` in the archive, e.g. "run7/abc.ari".
  std::string archived(const std::string& name) const { return driveRoot() + "/archive/" + name; }
  /// Writes the data set `base` (e.g. "run7/abc") into the archive.
  void writeArchived(const std::string& base, const DataSet& set,
                     const std::string& ending = ".ari") const {
    writeDriveFile("archive/" + base + ending, set.rawChannelFileText());
    writeDriveFile("archive/" + base + ".se", set.companionFileText());
  }
  /// The bytes of the file at `path`, or nothing.
  static std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  /// Runs a batch over the archive's `names` into the output folder, after `options`.
  RunResult runInto(const std::vector<std::string>& names, std::vector<std::string> options = {},
                    bool unprivileged = false) const {
    options.insert(options.begin(), {"--output-dir", output()});
    for (const std::string& name : names) options.push_back(archived(name));
    return run("", {.args = options, .unprivileged = unprivileged});
  }
  /// Sets the modification time of the file at `path` to `seconds` after the epoch.
  static void setTime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }
};

// The archive may not be written by the user who converts it: beside the inputs every data set
// fails, into the output directory each one converts, and the archive stays as it was.
TEST_F(OutputDirTest, AnArchiveThatMayNotBeWrittenIsConvertedIntoTheOutputDirectory) {
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;
  const DataSet abc = workedExampleDataSet(), def = nullValuesDataSet();
  writeArchived("run7/abc", abc);
  writeArchived("run7/def", def);
  for (const char* folder : {"/archive", "/archive/run7"}) {
    chmod((driveRoot() + folder).c_str(), 0555);
  }
  chmod(output().c_str(), 0777);
  const auto archive = snapshotTree(driveRoot() + "/archive");

  RunResult beside =
      run("", {.args = {archived("run7/abc.ari"), archived("run7/def.ari")}, .unprivileged = true});
  EXPECT_EQ(describeEnd(beside), "exit 1") << beside.err;
  EXPECT_TRUE(
      beside.err.ends_with("ari2xls: 0 data sets converted, 2 failed, 0 up to date, "
                           "0 skipped\n"))
      << beside.err;

  RunResult into = runInto({"run7/abc.ari", "run7/def.ari"}, {"-v"}, true);

  EXPECT_EQ(into.out, output() + "/abcari.xls\n" + output() + "/defari.xls\n");
  EXPECT_EQ(into.err, "ari2xls: 2 data sets converted, 0 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(into), "exit 0");
  EXPECT_EQ(readFile(output() + "/abcari.xls"), abc.expectedTableFile());
  EXPECT_EQ(readFile(output() + "/defari.xls"), def.expectedTableFile());
  EXPECT_EQ(snapshotTree(driveRoot() + "/archive"), archive) << "the archive is untouched";
  for (const char* folder : {"/archive", "/archive/run7"}) {
    chmod((driveRoot() + folder).c_str(), 0755);
  }
}

// --new looks at the tables in the output directory, never at a table beside the inputs; the
// workbook goes there too and is one of what --new looks at.
TEST_F(OutputDirTest, NewComparesWithTheTablesInTheOutputDirectory) {
  const DataSet abc = workedExampleDataSet();
  writeArchived("run7/abc", abc);
  writeArchived("run7/def", abc);
  writeDriveFile("archive/run7/defari.xls", "an old table beside its inputs");
  // A build without the workbook writer refuses --workbook: there the tables alone count.
  const std::vector<std::string> workbook =
      kWorkbookBuilt ? std::vector<std::string>{"--workbook"} : std::vector<std::string>{};
  ASSERT_EQ(describeEnd(runInto({"run7/abc.ari"}, workbook)), "exit 0");
  if (kWorkbookBuilt) {
    EXPECT_TRUE(readFile(output() + "/abcari.xlsx").has_value()) << "the workbook beside the table";
  }
  for (const char* name : {"run7/abc.ari", "run7/abc.se", "run7/def.ari", "run7/def.se"}) {
    setTime(archived(name), 1000000);
  }
  setTime(archived("run7/defari.xls"),
          2000000);  // newer than its inputs, but not where --new looks

  std::vector<std::string> options = {"--new", "-v"};
  options.insert(options.end(), workbook.begin(), workbook.end());
  RunResult result = runInto({"run7/abc.ari", "run7/def.ari"}, options);

  EXPECT_EQ(result.out, output() + "/defari.xls\n");
  EXPECT_EQ(result.err, "ari2xls: 1 data set converted, 0 failed, 1 up to date, 0 skipped\n");
  EXPECT_EQ(readFile(output() + "/defari.xls"), abc.expectedTableFile());
  EXPECT_EQ(readFile(archived("run7/defari.xls")), "an old table beside its inputs");
  EXPECT_FALSE(std::filesystem::exists(archived("run7/abcari.xls")));
  EXPECT_FALSE(std::filesystem::exists(archived("run7/abcari.xlsx")));
}

/// The lines of `text`, sorted, for a batch whose lines may come in any order.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Two data sets of one base name from different folders would write one table in the output
// directory: the first keeps it and the later fails, as letter-case twins of one folder do,
// while the same operand given again is still the same data set. So with one job or four.
TEST_F(OutputDirTest, TablesThatWouldMeetInTheOutputDirectoryKeepTheTwinsRule) {
  const DataSet abc = workedExampleDataSet(), high = highValuesDataSet(),
                nulls = nullValuesDataSet();
  writeArchived("run7/abc", abc);
  writeArchived("run8/abc", high);
  writeArchived("run7/ABC", nulls, ".ARI");
  writeArchived("run8/def", nulls);
  const std::vector<std::string> names = {"run7/abc.ari", "run8/abc.ari", "run7/ABC.ARI",
                                          "run7/abc.ari", "run8/def.ari"};
  const std::string expected =
      "ari2xls: " + archived("run8/abc.ari") +
      ": not converted: its table in the output directory would be the one of " +
      archived("run7/abc.ari") + "\nari2xls: " + archived("run7/ABC.ARI") +
      ": not converted: its table would be the one of " + archived("run7/abc.ari") +
      " (the names differ only in letter case)\n"
      "ari2xls: 3 data sets converted, 2 failed, 0 up to date, 0 skipped\n";

  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    std::filesystem::remove_all(output());
    std::filesystem::create_directories(output());

    RunResult result = runInto(names, {jobs});

    EXPECT_EQ(sortedLines(result.err), sortedLines(expected));
    EXPECT_TRUE(
        result.err.ends_with("ari2xls: 3 data sets converted, 2 failed, 0 up to date, "
                             "0 skipped\n"))
        << result.err;
    EXPECT_EQ(describeEnd(result), "exit 1");
    EXPECT_EQ(readFile(output() + "/abcari.xls"), abc.expectedTableFile()) << "run7's abc";
    EXPECT_EQ(readFile(output() + "/defari.xls"), nulls.expectedTableFile());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output()), {}), 2);
  }
}

// Writes into the output directory resolve beneath it, as writes into the drive's do: a table
// there that is a link leading out is not written through, and nothing is made where it leads.
TEST_F(OutputDirTest, ALinkOutOfTheOutputDirectoryIsNeverWrittenThrough) {
  writeArchived("run7/abc", workedExampleDataSet());
  writeArchived("run7/def", workedExampleDataSet());
  ASSERT_EQ(symlink((outsideDir() + "/abcari.xls").c_str(), (output() + "/abcari.xls").c_str()), 0);
  ASSERT_EQ(symlink((outsideDir() + "/kept.xls").c_str(), (output() + "/defari.xls").c_str()), 0);
  {
    std::ofstream kept(outsideDir() + "/kept.xls");
    kept << "kept";
  }

  RunResult result = runInto({"run7/abc.ari", "run7/def.ari"});

  EXPECT_EQ(result.err, "ari2xls: " + archived("run7/abc.ari") + ": " + output() +
                            "/abcari.xls: " + std::strerror(EACCES) +
                            " (error 9)\n"
                            "ari2xls: " +
                            archived("run7/def.ari") + ": " + output() +
                            "/defari.xls: the file is read-only (error 47)\n"
                            "ari2xls: 0 data sets converted, 2 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_FALSE(std::filesystem::exists(outsideDir() + "/abcari.xls")) << "nothing made outside";
  EXPECT_EQ(readFile(outsideDir() + "/kept.xls"), "kept");
}

// A workbook that cannot be written there is named where it is, in the output directory.
TEST_F(OutputDirTest, AWorkbookFailureNamesTheWorkbookInTheOutputDirectory) {
  if (!kWorkbookBuilt) GTEST_SKIP() << "the converter is built without the workbook writer";
  writeArchived("run7/abc", workedExampleDataSet());
  std::filesystem::create_directory(output() + "/abcari.xlsx");

  RunResult result = runInto({"run7/abc.ari"}, {"--workbook"});

  EXPECT_EQ(result.err,
            "ari2xls: " + archived("run7/abc.ari") + ": the workbook " + output() +
                "/abcari.xlsx cannot be written: " +
                // Windows refuses to open a directory as a file as it refuses any other access.
                (launchedOnWindows() ? std::string("Access denied") : std::strerror(EISDIR)) +
                "\nari2xls: 0 data sets converted, 1 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readFile(output() + "/abcari.xls"), workedExampleDataSet().expectedTableFile());
}

TEST_F(OutputDirTest, AnOutputDirectoryThatIsNoneIsABadCommandLine) {
  writeArchived("run7/abc", workedExampleDataSet());
  writeDriveFile("a-file", "");
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const Case cases[] = {
      {{"--output-dir", driveRoot() + "/missing", archived("run7/abc.ari")},
       "cannot write into the output directory '" + driveRoot() +
           "/missing': " + std::strerror(ENOENT)},
      {{"--output-dir=" + driveRoot() + "/a-file", archived("run7/abc.ari")},
       "cannot write into the output directory '" + driveRoot() +
           "/a-file': " + std::strerror(ENOTDIR)},
      {{"--output-dir=", archived("run7/abc.ari")}, "option '--output-dir' requires a directory"},
      {{"--output-dir", output()}, "--output-dir needs FILE.ari operands"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    RunResult result = run("", {.args = c.args});

    EXPECT_EQ(describeEnd(result), "exit 2");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "ari2xls: " + c.problem + "\nTry 'ari2xls --help' for more information.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(archived("run7/abcari.xls"))) << "nothing converted";
}

}  // namespace
}  // namespace e2e
