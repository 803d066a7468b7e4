// The workbook beside the table file (--workbook), read back by programs that did not write it:
// openpyxl and gnumeric for the cells and the chart, pandas for the cells, LibreOffice Calc for
// the sheets as CSV and the printed chart, unzip and Python's zipfile for the archive.

#include <gtest/gtest.h>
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
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/address_sanitizer.h"
#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/proc_field.h"
#include "e2e/small_tmpfs.h"

namespace e2e {
namespace {

/// The system's words for a workbook replacing a directory: EISDIR's, or on Windows
/// ERROR_ACCESS_DENIED's as Wine gives them.
std::string directoryInTheWay() { return launchedOnWindows() ? "Access denied" : "Is a directory"; }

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

/// The rows the series sheet must show, built from the text table: the header, then one row a
/// kept channel, its true number with the block values of its place.
std::vector<std::string> seriesRowsOf(const std::string& tableFile) {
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
  std::vector<std::string> rows{
      "Channel,Series 1 (shifted),Series 2 (shifted),Difference (Series 2 - Series 1)"};
  for (std::size_t i = 0; i < 60; ++i) {
    rows.push_back(std::to_string(channels[i]) + "," + blocks[0][i] + "," + blocks[1][i] + "," +
                   blocks[2][i]);
  }
  return rows;
}

/// The header words of the worked example and its zero point, as the data set sheet shows them.
constexpr const char* kWorkedExampleFacts = "1,22,2,3,0";

/// A data set of the workbook tests: its base name, its files, and its header words H1, H5, H2,
/// H3 and zero point as the data set sheet shows them.
struct WorkbookCase {
  std::string base;
  DataSet set;
  std::string facts;
};

/// Every data set whose workbook the reading programs must read exactly.
const std::vector<WorkbookCase>& workbookCases() {
  static const std::vector<WorkbookCase> cases = {
      {"abc", workedExampleDataSet(), kWorkedExampleFacts},
      // Null values, the 16-bit extremes among the cells, a negative zero point.
      {"def", nullValuesDataSet(), "55,66,6,7,-20"},
      // The zero point at its limit, the extremes among the header words.
      {"ghi", highValuesDataSet(), "-7,0,32767,-32768,100"},
      // A name that XML must escape, in the sheet and in the chart's title.
      {"a&b", workedExampleDataSet(), kWorkedExampleFacts},
  };
  return cases;
}

/// The rows the data set sheet must show: the labels, then the name and the numbers.
std::vector<std::string> dataSetRowsOf(const WorkbookCase& c) {
  return {"Name,H1,H5,H2,H3,Zero point", c.base + "," + c.facts};
}

/// The lines read_workbook.py prints of the series sheet's chart, the same whichever program
/// reads it: an XY chart of the three series on the true channel numbers, lines without markers,
/// the channel axis fixed from 0 to 64; then `title`, and where `axisKinds`, that both axes hold
/// numbers.
std::vector<std::string> chartLines(const std::string& title, bool axisKinds) {
  std::vector<std::string> lines{"chart scatterChart 3 series"};
  for (char column : {'B', 'C', 'D'}) {
    const std::string c(1, column);
    lines.push_back("series series!$" + c + "$1 series!$A$2:$A$61 series!$" + c + "$2:$" + c +
                    "$61");
    lines.push_back("  markers none, smooth False");
  }
  lines.push_back("title " + title);
  lines.push_back("x axis Channel 0-64");
  lines.push_back("y axis Value");
  if (axisKinds) lines.push_back("axes valAx valAx");
  lines.push_back("legend bottom");
  return lines;
}

/// The programs that read a workbook through read_workbook.py.
enum class Reader { kOpenpyxl, kPandas, kGnumeric };

/// The lines read_workbook.py prints for the case's workbook as `reader` reads it: every sheet's
/// rows, and as far as the program tells them, the sheet the workbook opens on, the series
/// sheet's header row kept in view and its chart.
std::vector<std::string> expectedDump(const WorkbookCase& c, Reader reader) {
  std::vector<std::string> lines;
  auto add = [&lines](const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
  };
  if (reader == Reader::kOpenpyxl) lines.push_back("active series");
  lines.push_back("sheet table");
  const std::string tableFile = c.set.expectedTableFile();
  add(tableRowsOf(tableFile));
  lines.push_back("sheet data set");
  add(dataSetRowsOf(c));
  lines.push_back("sheet series");
  if (reader != Reader::kPandas) lines.push_back("frozen above A2");
  add(seriesRowsOf(tableFile));
  // The chart's title is the name's cell on the data set sheet.
  if (reader != Reader::kPandas) add(chartLines("='data set'!$A$2", reader == Reader::kOpenpyxl));
  return lines;
}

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

/// Why Python's module `module` cannot be used here (it comes with `package`), or nothing.
std::optional<std::string> pythonModuleUnavailable(const std::string& module,
                                                   const std::string& package) {
  if (access(kPython, X_OK) != 0) return std::string(kPython) + " is missing";
  if (!outputOf(std::string(kPython) + " -c 'import " + module + "' 2>/dev/null")) {
    return package + " is not installed";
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

  /// Converts every workbook case in one batch with --workbook.
  void convertEveryCase() {
    std::vector<std::string> args{"--workbook"};
    for (const WorkbookCase& c : workbookCases()) {
      writeDataSet(c.base, c.set);
      args.push_back(mapPath(c.base + ".ari"));
    }
    RunResult result = run("", {.args = args});
    ASSERT_EQ(result.err, "ari2xls: " + std::to_string(workbookCases().size()) +
                              " data sets converted, 0 failed, 0 up to date, 0 skipped\n");
    ASSERT_EQ(describeEnd(result), "exit 0");
    for (const WorkbookCase& c : workbookCases()) {
      ASSERT_EQ(readMapFile(c.base + "ari.xls"), c.set.expectedTableFile()) << c.base;
    }
  }

  /// What read_workbook.py prints of the file `path` as `reader` reads it, line by line.
  static std::vector<std::string> readerDump(const std::string& reader, const std::string& path) {
    std::optional<std::string> dump =
        outputOf(std::string(kPython) + " " + kReadWorkbook + " " + reader + " " + quoted(path));
    EXPECT_TRUE(dump.has_value()) << reader << " could not read " << path;
    return linesOf(dump.value_or(""));
  }
  /// What read_workbook.py prints of the case's workbook as `reader` reads it, line by line.
  std::vector<std::string> readerDump(const std::string& reader, const WorkbookCase& c) const {
    return readerDump(reader, mapPath(c.base + "ari.xlsx"));
  }

  /// The box the dialogue shows for a workbook that cannot be written.
  static std::string failureBox(const std::string& base, const std::string& reason) {
    return "ari2xls\nthe workbook d:\\data\\map\\" + base +
           "ari.xlsx cannot be written: " + reason + "\n[OK]\n";
  }

  const DataSet set_ = workedExampleDataSet();
};

TEST_F(WorkbookTest, OpenpyxlReadsEveryWorkbookWithItsChart) {
  if (auto reason = pythonModuleUnavailable("openpyxl", "python3-openpyxl"))
    GTEST_SKIP() << *reason;
  convertEveryCase();
  for (const WorkbookCase& c : workbookCases()) {
    EXPECT_EQ(readerDump("openpyxl", c), expectedDump(c, Reader::kOpenpyxl)) << c.base;
  }
}

TEST_F(WorkbookTest, PandasReadsEverySheetOfEveryWorkbook) {
  if (auto reason = pythonModuleUnavailable("pandas", "python3-pandas")) GTEST_SKIP() << *reason;
  if (auto reason = pythonModuleUnavailable("openpyxl", "python3-openpyxl"))
    GTEST_SKIP() << *reason;
  convertEveryCase();
  for (const WorkbookCase& c : workbookCases()) {
    EXPECT_EQ(readerDump("pandas", c), expectedDump(c, Reader::kPandas)) << c.base;
    // Read as a lab's script reads it, with the first row the header: the four columns and
    // nothing beside them.
    EXPECT_EQ(readerDump("pandas-series", c),
              (std::vector<std::string>{"columns Channel|Series 1 (shifted)|Series 2 (shifted)|"
                                        "Difference (Series 2 - Series 1)",
                                        "types int64,int64,int64,int64", "rows 60"}))
        << c.base;
  }
}

TEST_F(WorkbookTest, GnumericReadsEveryWorkbookWithItsChart) {
  if (access("/usr/bin/ssconvert", X_OK) != 0)
    GTEST_SKIP() << "ssconvert (gnumeric) is not installed";
  convertEveryCase();
  for (const WorkbookCase& c : workbookCases()) {
    EXPECT_EQ(readerDump("gnumeric", c), expectedDump(c, Reader::kGnumeric)) << c.base;
  }
}

TEST_F(WorkbookTest, LibreOfficeCalcShowsEveryWorkbookAsCsvAndPrintsItsChart) {
  std::optional<std::string> soffice = sofficePath();
  if (!soffice) GTEST_SKIP() << "LibreOffice Calc (libreoffice-calc-nogui) is not installed";
  convertEveryCase();

  // All workbooks in one start of the office suite per format, with a profile of its own so that
  // parallel tests do not meet: every sheet to its own CSV file (the last token, -1), the whole
  // workbook to PDF, and to the suite's own format, whose chart read_workbook.py reads.
  const std::string out = driveRoot() + "/../office";
  std::string files;
  for (const WorkbookCase& c : workbookCases()) files += " " + quoted(mapPath(c.base + "ari.xlsx"));
  for (const char* format :
       {"'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'", "pdf",
        "ods"}) {
    const std::string command = *soffice + " -env:UserInstallation=file://" + driveRoot() +
                                "/../profile --headless --convert-to " + format + " --outdir " +
                                quoted(out) + files + " >/dev/null 2>&1";
    ASSERT_TRUE(outputOf(command).has_value()) << command;
  }

  // LibreOffice writes the sheet's whole width: empty cells at the end of a row are dropped.
  auto trimmed = [](const std::string& csv) {
    std::vector<std::string> rows = linesOf(csv);
    for (std::string& row : rows) {
      while (!row.empty() && row.back() == ',') row.pop_back();
    }
    return rows;
  };
  const bool havePdfText = access("/usr/bin/pdftotext", X_OK) == 0;
  for (const WorkbookCase& c : workbookCases()) {
    const std::string stem = out + "/" + c.base + "ari";
    std::optional<std::string> table = fileBytes(stem + "-table.csv");
    std::optional<std::string> dataSet = fileBytes(stem + "-data set.csv");
    std::optional<std::string> series = fileBytes(stem + "-series.csv");
    ASSERT_TRUE(table && dataSet && series) << c.base << ": no CSV file of a sheet";
    const std::string tableFile = c.set.expectedTableFile();
    EXPECT_EQ(trimmed(*table), tableRowsOf(tableFile)) << c.base;
    EXPECT_EQ(trimmed(*dataSet), dataSetRowsOf(c)) << c.base;
    EXPECT_EQ(trimmed(*series), seriesRowsOf(tableFile)) << c.base;
    // The suite shows the title's cell as the text it holds.
    EXPECT_EQ(readerDump("ods", stem + ".ods"), chartLines(c.base, false)) << c.base;

    ASSERT_TRUE(fileBytes(stem + ".pdf").has_value()) << c.base << ": no PDF";
    if (!havePdfText) continue;
    // Printed, each sheet fits one page; the series' page, the last, is landscape and shows the
    // chart with its title, the channels' axis in steps of 8, axis titles and legend.
    std::optional<std::string> info = outputOf("pdfinfo -f 3 -l 3 " + quoted(stem + ".pdf"));
    ASSERT_TRUE(info.has_value()) << c.base;
    EXPECT_NE(info->find("Pages:           3\n"), std::string::npos) << *info;
    double width = 0, height = 0;
    const std::size_t size = info->find("Page    3 size:");
    ASSERT_NE(size, std::string::npos) << *info;
    ASSERT_EQ(std::sscanf(info->c_str() + size, "Page    3 size: %lf x %lf", &width, &height), 2);
    EXPECT_GT(width, height) << c.base << ": the series' page is not landscape";
    auto pageText = [&](int page) {
      const std::string number = std::to_string(page);
      return outputOf("pdftotext -f " + number + " -l " + number + " -layout " +
                      quoted(stem + ".pdf") + " -")
          .value_or("");
    };
    auto count = [](const std::string& text, const std::string& words) {
      std::size_t found = 0;
      for (std::size_t at = 0; (at = text.find(words, at)) != std::string::npos;
           at += words.size()) {
        ++found;
      }
      return found;
    };
    const std::string facts = pageText(2);
    for (const std::string& words : {std::string("Zero point"), c.base}) {
      EXPECT_EQ(count(facts, words), 1u) << c.base << ": " << words << "\n" << facts;
    }
    const std::string page = pageText(3);
    EXPECT_EQ(count(page, c.base), 1u) << c.base << ": the chart's title\n" << page;
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(\b0 +8 +16 +24 +32 +40 +48 +56 +64\b)")))
        << c.base << ": the channels' axis\n"
        << page;
    // Each series' name in the header row and in the legend.
    for (const char* words : {"Channel", "Series 1 (shifted)", "Series 2 (shifted)",
                              "Difference (Series 2 - Series 1)"}) {
      EXPECT_EQ(count(page, words), 2u) << c.base << ": " << words << "\n" << page;
    }
    EXPECT_EQ(count(page, "Value"), 1u) << c.base << "\n" << page;
  }
}

TEST_F(WorkbookTest, EveryWorkbookIsAWholeZipArchiveAndTheSameDataGiveTheSameBytes) {
  convertEveryCase();
  std::vector<std::string> first;
  for (const WorkbookCase& c : workbookCases()) {
    const std::string path = mapPath(c.base + "ari.xlsx");
    first.push_back(readMapFile(c.base + "ari.xlsx").value_or(""));
    if (access("/usr/bin/unzip", X_OK) == 0) {
      std::optional<std::string> test = outputOf("unzip -t " + quoted(path));
      ASSERT_TRUE(test.has_value()) << c.base << ": unzip -t failed";
      EXPECT_NE(test->find("No errors detected in compressed data"), std::string::npos) << *test;
    }
    std::optional<std::string> zip =
        outputOf(std::string(kPython) +
                 " -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                 "print(z.testzip())' " +
                 quoted(path));
    ASSERT_TRUE(zip.has_value()) << c.base << ": zipfile could not read it";
    EXPECT_EQ(*zip, "None\n") << c.base << ": a part whose CRC-32 is wrong";
  }
  // Converted again a moment later, every workbook holds the same bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  convertEveryCase();
  for (std::size_t i = 0; i < workbookCases().size(); ++i) {
    const WorkbookCase& c = workbookCases()[i];
    EXPECT_TRUE(readMapFile(c.base + "ari.xlsx") == first[i]) << c.base << " differs";
  }
}

TEST_F(WorkbookTest, AWorkbookThatCannotBeWrittenFailsTheRunButNotTheDialogue) {
  const DataSet second = highValuesDataSet();
  writeDataSet("abc", set_);
  writeDataSet("ghi", second);
  const struct {
    const char* what;
    std::vector<std::string> limits;
    bool directoryInTheWay;
    std::string reason;
  } kCases[] = {
      {"a directory of that name", {}, true, directoryInTheWay()},
      {"a file-size limit below the workbooks", {"--fsize=8192"}, false, "File too large"},
  };
  for (const auto& c : kCases) {
    // prlimit's resource limits are POSIX's.
    if (launchedOnWindows() && !c.limits.empty()) continue;
    if (c.directoryInTheWay) {
      ASSERT_EQ(mkdir(mapPath("abcari.xlsx").c_str(), 0755), 0);
    }

    RunResult result = run("abc\n1\nghi\n0\n", {.args = {"--workbook"}, .limits = c.limits});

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

TEST_F(WorkbookTest, AWorkbookNeedsNoWorkingFileAndRunsOutOfRoomOnlyWhereItIsWritten) {
  // The workbook of the worked example takes some 12 KiB, its table file 2,055 bytes.
  const std::string fullTmp = driveRoot() + "/../full-tmp";
  const std::string emptyTmp = driveRoot() + "/../tmp";
  ASSERT_EQ(mkdir(emptyTmp.c_str(), 0700), 0);
  SmallTmpfs full(fullTmp, "4k");
  if (!full.unavailable()) {
    std::ofstream(fullTmp + "/filler") << std::string(4096, 'x');
  }
  const struct {
    const char* what;
    std::optional<std::string> unavailable;
    std::string tmp;
    std::vector<std::string> limits;
    bool fullDataFolder;
    std::string reason;  ///< empty: the workbook is written
  } kCases[] = {
      {"a full $TMPDIR", full.unavailable(), fullTmp, {}, false, ""},
      {"no $TMPDIR", std::nullopt, "/nonexistent", {}, false, ""},
      {"a file-size limit below the workbook",
       std::nullopt,
       emptyTmp,
       {"--fsize=8192"},
       false,
       "File too large"},
      {"a full data folder", std::nullopt, emptyTmp, {}, true, diskFullWords()},
  };
  std::string skipped;
  for (const auto& c : kCases) {
    // Wine keeps files of its own in $TMPDIR and gives a Windows program the folder for working
    // files from its own settings, and under a file-size limit Wine itself fails: for a Windows
    // program only the full data folder is a case.
    if (launchedOnWindows() && !c.fullDataFolder) continue;
    // The data folder on a tmpfs with room for the data set and its table only.
    std::unique_ptr<SmallTmpfs> folder;
    std::optional<std::string> unavailable = c.unavailable;
    if (c.fullDataFolder) {
      folder = std::make_unique<SmallTmpfs>(mapDir(), "16k");
      unavailable = folder->unavailable();
    }
    if (unavailable) {
      skipped += std::string(c.what) + ": " + *unavailable + "; ";
      continue;
    }
    writeDataSet("abc", set_);
    const bool written = c.reason.empty();
    const RunOptions dialogue = {
        .args = {"--workbook"},
        .limits = c.limits,
        .extraEnvironment = launchedOnWindows() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"TMPDIR=" + c.tmp}};
    RunResult result = run("abc\n0\n", dialogue);
    // One box with the system's reason, or none.
    EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3})) << c.what;
    EXPECT_EQ(result.err,
              (written ? "" : failureBox("abc", c.reason)) + endOfRunQuestion(written ? 0 : 1))
        << c.what;
    EXPECT_EQ(describeEnd(result), written ? "exit 0" : "exit 1") << c.what;
    if (written) unlink(mapPath("abcari.xlsx").c_str());

    RunOptions batch = dialogue;
    batch.args.push_back(mapPath("abc.ari"));
    result = run("", batch);
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(result.err,
              written ? "ari2xls: 1 data set converted, 0 failed, 0 up to date, 0 skipped\n"
                      : "ari2xls: " + mapPath("abc.ari") + ": the workbook " +
                            mapPath("abcari.xlsx") + " cannot be written: " + c.reason +
                            "\nari2xls: 0 data sets converted, 1 failed, 0 up to date, 0 skipped\n")
        << c.what;
    EXPECT_EQ(describeEnd(result), written ? "exit 0" : "exit 1") << c.what;

    EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile()) << c.what;
    std::vector<std::string> names{"abc.ari", "abc.se", "abcari.xls"};
    if (written) names.push_back("abcari.xlsx");
    EXPECT_EQ(mapDirNames(), names) << c.what << ": a workbook whole or none, nothing hidden";
    if (written) {
      EXPECT_EQ(readMapFile("abcari.xlsx").value_or("").substr(0, 4), "PK\x03\x04") << c.what;
    }
    if (c.tmp != "/nonexistent") {
      for (const auto& entry : std::filesystem::directory_iterator(c.tmp)) {
        if (entry.path().filename() == "filler") continue;
        ADD_FAILURE() << c.what << ": working file " << entry.path().filename() << " left";
      }
    }
    for (const std::string& name : mapDirNames()) unlink(mapPath(name).c_str());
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
  EXPECT_EQ(result.err, "ari2xls: " + mapPath("abc.ari") + ": the workbook " +
                            mapPath("abcari.xlsx") + " cannot be written: " + directoryInTheWay() +
                            "\n"
                            "ari2xls: 1 data set converted, 1 failed, 0 up to date, 0 skipped\n");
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

  EXPECT_EQ(batch({}).err, "ari2xls: 2 data sets converted, 0 failed, 0 up to date, 0 skipped\n");
  // The tables are up to date, their workbooks are missing.
  RunResult missing = batch({"--new", "--workbook"});
  EXPECT_EQ(missing.err, "ari2xls: 2 data sets converted, 0 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(missing), "exit 0");
  EXPECT_TRUE(readMapFile("abcari.xlsx").has_value());
  EXPECT_TRUE(readMapFile("ghiari.xlsx").has_value());
  EXPECT_EQ(batch({"--new", "--workbook"}).err,
            "ari2xls: 0 data sets converted, 0 failed, 2 up to date, 0 skipped\n");
  // Without --workbook the workbooks are no concern of --new.
  unlink(mapPath("ghiari.xlsx").c_str());
  EXPECT_EQ(batch({"--new"}).err,
            "ari2xls: 0 data sets converted, 0 failed, 2 up to date, 0 skipped\n");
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
  // Under Wine the peak counts Wine's own memory too (about 35 MiB before the first data set),
  // so the whole peak is bounded on POSIX systems only; in the growth it cancels out.
  if (!launchedOnWindows()) {
    EXPECT_LE(late, 12 * 1024) << "peak resident set in KiB";
  }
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
  // Wine keeps files of its own in $TMPDIR and gives a Windows program the folder for working
  // files from its own settings, whatever TMP and TEMP say: there the hidden names beside the
  // workbooks are what shows a working file left.
  const std::vector<std::string> tmpVariables =
      launchedOnWindows() ? std::vector<std::string>{} : std::vector<std::string>{"TMPDIR=" + tmp};
  const int signalNumber = runEndingSignals().front();
  // Taken at different moments of the batch; each workbook takes a few milliseconds.
  for (int delay : {5, 20, 45, 80}) {
    std::unique_ptr<ChildProcess> child =
        start({.args = operands, .extraEnvironment = tmpVariables});
    // A Windows program takes longer to start under Wine than the whole delay: there the moments
    // count from its first table.
    if (launchedOnWindows()) {
      for (int wait = 0; wait < 1000 && !readMapFile("s0ari.xls"); ++wait) {
        ASSERT_TRUE(child->stillRunningAfter(std::chrono::milliseconds(5))) << child->errSoFar();
      }
    }
    child->stillRunningAfter(std::chrono::milliseconds(delay));
    child->sendSignal(signalNumber);
    RunResult result = child->finish();
    // A batch quicker than the signal has ended normally.
    if (describeEnd(result) != "exit 0") {
      EXPECT_EQ(describeEnd(result), endBySignal(signalNumber));
      EXPECT_EQ(result.err.find("converted"), std::string::npos) << "no summary after a signal";
    }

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
  // The system's words for the refusal: Windows' for a Windows program.
  EXPECT_EQ(result.err,
            failureBox("abc", launchedOnWindows() ? "Access denied" : "Permission denied") +
                endOfRunQuestion(1));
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
