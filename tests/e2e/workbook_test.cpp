// The workbook beside the table file (--workbook), read back by programs that did not write it:
// openpyxl for the cells and the chart, LibreOffice Calc for the sheets as CSV.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/address_sanitizer.h"
#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/proc_field.h"

namespace e2e {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kReadWorkbook = ARI2XLS_E2E_SOURCE_DIR "/read_workbook.py";

/// The lines of `text`, split at LF, a CR before it dropped.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

/// The table file's 33 records as rows of comma-separated numbers.
std::vector<std::string> tableRowsOf(const std::string& tableFile) {
  std::vector<std::string> rows;
  for (const std::string& record : linesOf(tableFile)) {
    std::istringstream fields(record);
    std::string row;
    for (int value; fields >> value;) row += (row.empty() ? "" : ",") + std::to_string(value);
    rows.push_back(row);
  }
  return rows;
}

/// The rows the series sheet must show, built from the text table: the header with the data
/// set's name, one row a kept channel with the block values of its place, the labelled numbers
/// beside the first rows.
std::vector<std::string> seriesRowsOf(const std::string& tableFile, const std::string& base,
                                      const std::vector<std::string>& labelled) {
  std::vector<std::vector<std::string>> blocks(3);
  std::vector<std::string> records = linesOf(tableFile);
  for (int block = 0; block < 3; ++block) {
    for (int row = 1; row <= 10; ++row) {
      std::istringstream fields(records[static_cast<std::size_t>(block * 11 + row)]);
      for (std::string value; fields >> value;) blocks[block].push_back(value);
    }
  }
  std::vector<int> channels;
  for (int channel = 1; channel <= 64; ++channel) {
    if (channel != 25 && channel != 32 && channel != 39 && channel != 46) {
      channels.push_back(channel);
    }
  }
  std::vector<std::string> rows{"Channel,Series 1,Series 2,Difference,,Data set," + base};
  for (std::size_t i = 0; i < 60; ++i) {
    std::string row =
        std::to_string(channels[i]) + "," + blocks[0][i] + "," + blocks[1][i] + "," + blocks[2][i];
    if (i < labelled.size()) row += ",," + labelled[i];
    rows.push_back(row);
  }
  return rows;
}

/// The header words of the worked example and its zero point, as the labelled cells show them.
const std::vector<std::string> kWorkedExampleLabels = {"H1,1", "H5,22", "H2,2", "H3,3",
                                                       "Zero point,0"};

/// Runs `command` and returns its stdout, or nothing when it fails.
std::optional<std::string> outputOf(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

/// The file `path` whole, or nothing.
std::optional<std::string> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A file name quoted for the shell.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

/// Why openpyxl cannot be used here, or nothing.
std::optional<std::string> openpyxlUnavailable() {
  if (access(kPython, X_OK) != 0) return std::string(kPython) + " is missing";
  if (!outputOf(std::string(kPython) + " -c 'import openpyxl' 2>/dev/null")) {
    return "python3-openpyxl is not installed";
  }
  return std::nullopt;
}

/// The office suite's headless program, or nothing.
std::optional<std::string> sofficePath() {
  for (const char* path : {"/usr/bin/soffice", "/usr/bin/libreoffice"}) {
    if (access(path, X_OK) == 0) return std::string(path);
  }
  return std::nullopt;
}

/// Runs of the converter with --workbook.
class WorkbookTest : public E2eTest {
 protected:
  void SetUp() override {
    if (!kWorkbookBuilt) GTEST_SKIP() << "the converter is built without the workbook writer";
    E2eTest::SetUp();
  }

  /// Converts the worked example as abc with --workbook and checks that the dialogue, the table
  /// and the directory are those of a run without the option, plus the workbook.
  void convertWorkedExample() {
    writeDataSet("abc", set_);
    RunResult result = run("abc\n0\n", {.args = {"--workbook"}});
    EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
    EXPECT_EQ(result.err, endOfRunQuestion(0));
    EXPECT_EQ(describeEnd(result), "exit 0");
    EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
    EXPECT_EQ(mapDirNames(),
              (std::vector<std::string>{"abc.ari", "abc.se", "abcari.xls", "abcari.xlsx"}));
  }

  /// The box the dialogue shows for a workbook that cannot be written.
  static std::string failureBox(const std::string& base, const std::string& reason) {
    return "ari2xls\nthe workbook d:\\data\\map\\" + base +
           "ari.xlsx cannot be written: " + reason + "\n[OK]\n";
  }

  const DataSet set_ = workedExampleDataSet();
};

TEST_F(WorkbookTest, OpenpyxlReadsBothSheetsAndAChartOfTheThreeSeries) {
  if (auto reason = openpyxlUnavailable()) GTEST_SKIP() << *reason;
  convertWorkedExample();

  std::optional<std::string> dump =
      outputOf(std::string(kPython) + " " + kReadWorkbook + " " + quoted(mapPath("abcari.xlsx")));
  ASSERT_TRUE(dump.has_value()) << "openpyxl could not read the workbook";

  std::vector<std::string> expected{"active series", "sheet table"};
  for (const std::string& row : tableRowsOf(set_.expectedTableFile())) expected.push_back(row);
  expected.push_back("sheet series");
  for (const std::string& row :
       seriesRowsOf(set_.expectedTableFile(), "abc", kWorkedExampleLabels)) {
    expected.push_back(row);
  }
  for (const char* line : {
           "chart lineChart 3 series",
           "series series!$B$1 series!$A$2:$A$61 series!$B$2:$B$61",
           "series series!$C$1 series!$A$2:$A$61 series!$C$2:$C$61",
           "series series!$D$1 series!$A$2:$A$61 series!$D$2:$D$61",
           "title =series!$G$1",
           "x axis Channel",
           "y axis Value",
       }) {
    expected.push_back(line);
  }
  EXPECT_EQ(linesOf(*dump), expected);
}

TEST_F(WorkbookTest, LibreOfficeCalcShowsTheNumbersOfTheTextTable) {
  std::optional<std::string> soffice = sofficePath();
  if (!soffice) GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed";
  convertWorkedExample();

  // Every sheet to its own CSV file (the last token, -1), in one start of the office suite, with
  // a profile of its own so that parallel tests do not meet.
  const std::string out = driveRoot() + "/../csv";
  const std::string command =
      *soffice + " -env:UserInstallation=file://" + driveRoot() + "/../profile" +
      " --headless --convert-to" +
      " 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'" +
      " --outdir " + quoted(out) + " " + quoted(mapPath("abcari.xlsx")) + " >/dev/null 2>&1";
  ASSERT_TRUE(outputOf(command).has_value()) << command;

  std::optional<std::string> table = fileBytes(out + "/abcari-table.csv");
  std::optional<std::string> series = fileBytes(out + "/abcari-series.csv");
  ASSERT_TRUE(table && series) << "no CSV file of a sheet";
  // LibreOffice writes the sheet's whole width: empty cells at the end of a row are dropped.
  auto trimmed = [](const std::string& csv) {
    std::vector<std::string> rows = linesOf(csv);
    for (std::string& row : rows) {
      while (!row.empty() && row.back() == ',') row.pop_back();
    }
    return rows;
  };
  EXPECT_EQ(trimmed(*table), tableRowsOf(set_.expectedTableFile()));
  EXPECT_EQ(trimmed(*series), seriesRowsOf(set_.expectedTableFile(), "abc", kWorkedExampleLabels));
}

TEST_F(WorkbookTest, AWorkbookThatCannotBeWrittenFailsTheRunButNotTheDialogue) {
  const DataSet second = highValuesDataSet();
  writeDataSet("abc", set_);
  writeDataSet("ghi", second);
  const struct {
    const char* what;
    std::vector<std::string> environment;
    bool directoryInTheWay;
    std::string reason;
  } kCases[] = {
      {"a directory of that name", {}, true, "Is a directory"},
      {"no working directory",
       {"TMPDIR=/nonexistent"},
       false,
       "no working file in /nonexistent: No such file or directory"},
  };
  for (const auto& c : kCases) {
    if (c.directoryInTheWay) {
      ASSERT_EQ(mkdir(mapPath("abcari.xlsx").c_str(), 0755), 0);
    }

    RunResult result =
        run("abc\n1\nghi\n0\n", {.args = {"--workbook"}, .extraEnvironment = c.environment});

    // Told on stderr; the dialogue goes on with the next data set and the run ends as failed.
    EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}) +
                              cycleLines("ghi", {-7, 0, 32767, -32768}))
        << c.what;
    std::string expectedErr = failureBox("abc", c.reason);
    if (!c.directoryInTheWay) expectedErr += failureBox("ghi", c.reason);
    EXPECT_EQ(result.err, expectedErr + endOfRunQuestion(1)) << c.what;
    EXPECT_EQ(describeEnd(result), "exit 1") << c.what;
    EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile()) << c.what;
    EXPECT_EQ(readMapFile("ghiari.xls"), second.expectedTableFile()) << c.what;
    std::optional<std::string> ghiWorkbook = readMapFile("ghiari.xlsx");
    EXPECT_EQ(ghiWorkbook.has_value(), c.directoryInTheWay) << c.what;
    if (c.directoryInTheWay) {
      EXPECT_EQ(rmdir(mapPath("abcari.xlsx").c_str()), 0) << "the directory stays as it was";
      unlink(mapPath("ghiari.xlsx").c_str());
    }
    EXPECT_EQ(mapDirNames(), (std::vector<std::string>{"abc.ari", "abc.se", "abcari.xls", "ghi.ari",
                                                       "ghi.se", "ghiari.xls"}))
        << c.what << ": nothing half written is left";
  }
}

/// A tmpfs of `size` mounted on `directory` for the life of the object, or why it cannot be.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& directory, const char* size) : directory_(directory) {
    if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
      unavailable_ = std::string("mkdir: ") + std::strerror(errno);
    } else if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     (std::string("size=") + size + ",mode=1777").c_str()) != 0) {
      unavailable_ = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  /// Why the tmpfs is not there, or nothing.
  const std::optional<std::string>& unavailable() const { return unavailable_; }

 private:
  std::string directory_;
  bool mounted_ = false;
  std::optional<std::string> unavailable_;
};

TEST_F(WorkbookTest, AWorkbookThatRunsOutOfRoomIsOneLineWithTheSystemsReason) {
  writeDataSet("abc", set_);
  // The working files of a workbook take some 16 KiB at a time, the table file 2,055 bytes.
  const std::string fullTmp = driveRoot() + "/../full-tmp";
  const std::string limitedTmp = driveRoot() + "/../tmp";
  ASSERT_EQ(mkdir(limitedTmp.c_str(), 0700), 0);
  SmallTmpfs full(fullTmp, "8k");
  const struct {
    const char* what;
    std::optional<std::string> unavailable;
    std::string tmp;
    std::vector<std::string> limits;
    std::string reason;
  } kCases[] = {
      {"a full $TMPDIR", full.unavailable(), fullTmp, {}, "No space left on device"},
      {"a file-size limit below a working file",
       std::nullopt,
       limitedTmp,
       {"--fsize=8192"},
       "File too large"},
  };
  std::string skipped;
  for (const auto& c : kCases) {
    if (c.unavailable) {
      skipped += std::string(c.what) + ": " + *c.unavailable + "; ";
      continue;
    }
    const std::string& tmp = c.tmp;
    const RunOptions dialogue = {
        .args = {"--workbook"}, .limits = c.limits, .extraEnvironment = {"TMPDIR=" + tmp}};
    RunResult result = run("abc\n0\n", dialogue);
    // One box, the system's reason in it, and nothing of the library's own.
    EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3})) << c.what;
    EXPECT_EQ(result.err, failureBox("abc", c.reason) + endOfRunQuestion(1)) << c.what;
    EXPECT_EQ(describeEnd(result), "exit 1") << c.what;

    RunOptions batch = dialogue;
    batch.args.push_back(mapPath("abc.ari"));
    result = run("", batch);
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(result.err, "ari2xls: " + mapPath("abc.ari") +
                              ": the workbook d:\\data\\map\\abcari.xlsx cannot be written: " +
                              c.reason + "\nari2xls: 0 data sets converted, 1 failed, 0 skipped\n")
        << c.what;
    EXPECT_EQ(describeEnd(result), "exit 1") << c.what;

    EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile()) << c.what;
    EXPECT_EQ(mapDirNames(), (std::vector<std::string>{"abc.ari", "abc.se", "abcari.xls"}))
        << c.what << ": no workbook, whole or cut";
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
      ADD_FAILURE() << c.what << ": working file " << entry.path().filename() << " left";
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST_F(WorkbookTest, InABatchAWorkbookThatCannotBeWrittenFailsItsDataSetOnly) {
  const DataSet second = highValuesDataSet();
  writeDataSet("abc", set_);
  writeDataSet("ghi", second);
  ASSERT_EQ(mkdir(mapPath("abcari.xlsx").c_str(), 0755), 0);

  RunResult result = run("", {.args = {"--workbook", mapPath("abc.ari"), mapPath("ghi.ari")}});

  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "ari2xls: " + mapPath("abc.ari") +
                            ": the workbook d:\\data\\map\\abcari.xlsx cannot be written: Is a "
                            "directory\n"
                            "ari2xls: 1 data set converted, 1 failed, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
  EXPECT_EQ(readMapFile("ghiari.xls"), second.expectedTableFile());
  EXPECT_EQ(readMapFile("ghiari.xlsx").value_or("").substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(rmdir(mapPath("abcari.xlsx").c_str()), 0) << "the directory stays as it was";
}

TEST_F(WorkbookTest, WithNewADataSetWithoutItsWorkbookIsNotUpToDate) {
  writeDataSet("abc", set_);
  writeDataSet("ghi", highValuesDataSet());
  const std::vector<std::string> operands = {mapPath("abc.ari"), mapPath("ghi.ari")};
  auto batch = [&](std::vector<std::string> options) {
    options.insert(options.end(), operands.begin(), operands.end());
    return run("", {.args = options});
  };

  EXPECT_EQ(batch({}).err, "ari2xls: 2 data sets converted, 0 failed, 0 skipped\n");
  // The tables are up to date, their workbooks are missing.
  RunResult missing = batch({"--new", "--workbook"});
  EXPECT_EQ(missing.err, "ari2xls: 2 data sets converted, 0 failed, 0 skipped\n");
  EXPECT_EQ(describeEnd(missing), "exit 0");
  EXPECT_TRUE(readMapFile("abcari.xlsx").has_value());
  EXPECT_TRUE(readMapFile("ghiari.xlsx").has_value());
  EXPECT_EQ(batch({"--new", "--workbook"}).err,
            "ari2xls: 0 data sets converted, 0 failed, 2 skipped\n");
  // Without --workbook the workbooks are no concern of --new.
  unlink(mapPath("ghiari.xlsx").c_str());
  EXPECT_EQ(batch({"--new"}).err, "ari2xls: 0 data sets converted, 0 failed, 2 skipped\n");
}

TEST_F(WorkbookTest, MemoryDoesNotGrowWithTheWorkbooksWritten) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's own memory hides the converter's";
  writeDataSet("abc", set_);
  std::unique_ptr<ChildProcess> child = start({.args = {"--workbook"}});
  // The peak once `cycles` data sets in all are done: their continue prompts are on stdout.
  int done = 0;
  auto peakAfter = [&](int cycles) {
    for (; done < cycles; ++done) child->sendInput(done == 0 ? "abc\n" : "1\nabc\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string prompt = continuePromptLine();
    auto prompts = [&] {
      int count = 0;
      for (std::size_t at = 0; (at = child->outSoFar().find(prompt, at)) != std::string::npos;
           at += prompt.size()) {
        ++count;
      }
      return count;
    };
    while (prompts() < cycles && std::chrono::steady_clock::now() < deadline &&
           child->stillRunningAfter(std::chrono::milliseconds(10))) {
    }
    EXPECT_EQ(prompts(), cycles) << child->errSoFar();
    return procField(child->pid(), "status", "VmHWM").value_or(-1);
  };

  long early = peakAfter(20);
  long late = peakAfter(300);
  child->sendInput("0\n");
  child->closeInput();
  RunResult result = child->finish(std::chrono::seconds(60));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  RecordProperty("peak_rss_kib_after_20", std::to_string(early));
  RecordProperty("peak_rss_kib_after_300", std::to_string(late));
  ASSERT_GT(early, 0) << "VmHWM not found in /proc";
  EXPECT_LE(late, 12 * 1024) << "peak resident set in KiB";
  // A workbook's memory is freed with it: what one kept would add up over 280 of them.
  EXPECT_LE(late - early, 512) << "KiB more after 280 more workbooks";
}

TEST_F(WorkbookTest, ASignalWhileWorkbooksAreWrittenLeavesEachWholeOrAbsentAndNoWorkingFile) {
  const std::string tmp = driveRoot() + "/../tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  constexpr int kDataSets = 60;
  std::vector<std::string> operands{"--workbook"};
  for (int i = 0; i < kDataSets; ++i) {
    const std::string base = "s" + std::to_string(i);
    writeDataSet(base, set_);
    operands.push_back(mapPath(base + ".ari"));
  }
  // Taken at different moments of the batch; each workbook takes a few milliseconds.
  for (int delay : {5, 20, 45, 80}) {
    std::unique_ptr<ChildProcess> child =
        start({.args = operands, .extraEnvironment = {"TMPDIR=" + tmp}});
    child->stillRunningAfter(std::chrono::milliseconds(delay));
    child->sendSignal(SIGTERM);
    RunResult result = child->finish();
    EXPECT_TRUE(result.termSignal == SIGTERM || result.exited) << describeEnd(result);

    for (const std::string& name : mapDirNames()) {
      EXPECT_NE(name[0], '.') << name << ": a hidden file is left after " << delay << " ms";
      if (!name.ends_with(".xlsx")) continue;
      std::string bytes = readMapFile(name).value_or("");
      // A whole zip starts with a local header and ends with the end of its central directory.
      ASSERT_GT(bytes.size(), 22u) << name;
      EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04") << name;
      EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), "PK\x05\x06") << name << " is cut";
    }
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
      ADD_FAILURE() << "working file " << entry.path().filename() << " left after " << delay
                    << " ms";
    }
    for (const std::string& name : mapDirNames()) {
      if (name.ends_with(".xls") || name.ends_with(".xlsx")) unlink(mapPath(name).c_str());
    }
  }
}

TEST_F(WorkbookTest, AWriteProtectedWorkbookIsNotReplaced) {
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;
  writeDataSet("abc", set_);
  writeMapFile("abcari.xlsx", "an older workbook", 0444);

  RunResult result = run("abc\n0\n", {.args = {"--workbook"}, .unprivileged = true});

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(result.err, failureBox("abc", "Permission denied") + endOfRunQuestion(1));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
  EXPECT_EQ(readMapFile("abcari.xlsx"), "an older workbook");
}

TEST_F(WorkbookTest, AnEntryOfAnyCaseIsReplacedWholeAndALinkIsNeverFollowed) {
  writeDataSet("abc", set_);
  writeDataSet("ghi", highValuesDataSet());
  writeMapFile("ABCARI.XLSX", "an older workbook");
  // ghi's workbook name leads to its own raw channel file.
  ASSERT_EQ(symlink("ghi.ari", mapPath("ghiari.xlsx").c_str()), 0) << std::strerror(errno);

  RunResult result = run("abc\n1\nghi\n0\n", {.args = {"--workbook"}});

  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(mapDirNames(),
            (std::vector<std::string>{"ABCARI.XLSX", "abc.ari", "abc.se", "abcari.xls", "ghi.ari",
                                      "ghi.se", "ghiari.xls", "ghiari.xlsx"}));
  EXPECT_EQ(readMapFile("ABCARI.XLSX").value_or("").substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(readMapFile("ghi.ari"), highValuesDataSet().rawChannelFileText());
  struct stat status;
  ASSERT_EQ(lstat(mapPath("ghiari.xlsx").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode)) << "the link itself is replaced";
  EXPECT_EQ(readMapFile("ghiari.xlsx").value_or("").substr(0, 4), "PK\x03\x04");
}

/// Runs of a converter built without the workbook writer.
using WorkbookLeftOutTest = E2eTest;

TEST_F(WorkbookLeftOutTest, WorkbookIsRefusedBeforeAnythingRunsInBothFormsOfUse) {
  if (kWorkbookBuilt) GTEST_SKIP() << "the converter is built with the workbook writer";
  writeDataSet("abc", workedExampleDataSet());
  const auto before = snapshotDrive();
  const std::vector<std::vector<std::string>> commandLines{
      {"--workbook"}, {"--workbook", mapPath("abc.ari")}, {mapPath("abc.ari"), "--new", "--workb"}};
  for (const std::vector<std::string>& args : commandLines) {
    SCOPED_TRACE(args.back());
    RunResult result = run("abc\n0\n", {.args = args});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ari2xls: --workbook is not available in this build\n");
    EXPECT_EQ(describeEnd(result), "exit 1");
    EXPECT_EQ(snapshotDrive(), before);
  }
}

}  // namespace
}  // namespace e2e
