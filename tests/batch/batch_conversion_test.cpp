#include "batch/batch_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_report.h"
#include "charset/charset_converter.h"
#include "driver/conversion_context.h"
#include "hostfs/drive_map.h"
#include "hostfs/posix_file_system.h"
#include "hostfs/temp_directory.h"
#include "recordio/diagnostic_catalog.h"
#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"
#include "support/fake_console.h"

namespace ari2xls {
namespace {

using testing::FakeConsole;
using testing::TempDirectory;

/// Everything a batch tells, in order: "out: ", "err: " lines and the progress as "[started N]",
/// "[N done]", "[ended]".
class RecordingReport : public BatchReport {
 public:
  uint32_t outputLine(std::string_view line) override {
    events.push_back("out: " + std::string(line));
    return failOutput;
  }
  void errorLine(std::string_view line) override { events.push_back("err: " + std::string(line)); }
  void progressStarted(std::size_t total) override {
    events.push_back("[started " + std::to_string(total) + "]");
  }
  void progressMade(std::size_t done) override {
    events.push_back("[" + std::to_string(done) + " done]");
  }
  void progressEnded() override { events.push_back("[ended]"); }

  std::vector<std::string> events;
  uint32_t failOutput = 0;
};

/// The raw channel file of a data set: the header words, then two series of 64 values.
std::string rawChannelFile() {
  std::string text = "1 2 3 4\n";
  for (int series = 0; series < 2; ++series) {
    for (int channel = 1; channel <= 64; ++channel) {
      text += std::to_string(10 * series + channel) + (channel % 8 == 0 ? ".0\n" : ".0 ");
    }
  }
  return text;
}

constexpr const char* kCompanionFile = "    1    2    3    4\r\n";

// データ in UTF-8: five of these double-byte characters are 15 host bytes but 10 code-page
// bytes, and so a base name within the 12-byte limit.
constexpr const char* kDataUtf8 = "\xe3\x83\x87";

std::string repeated(const char* text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

/// A batch over a temporary folder in a UTF-8 locale.
class BatchConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CharsetConverter("UTF-8").passesThrough()) GTEST_SKIP() << "iconv lacks UTF-8 here";
  }

  /// Writes the data set `base` (host bytes) into the folder `directory` of the temporary one;
  /// without its companion file when `withCompanion` is false.
  void writeDataSet(const std::string& base, bool withCompanion = true,
                    const std::string& directory = "") {
    if (!directory.empty()) root_.makeDirectories(directory);
    std::string prefix = directory.empty() ? base : directory + "/" + base;
    root_.writeFile(prefix + ".ari", rawChannelFile());
    if (withCompanion) root_.writeFile(prefix + ".se", kCompanionFile);
  }
  /// The host path of `name` in the temporary folder.
  std::string operand(const std::string& name) { return root_ / name; }

  /// Runs `run` over a fresh batch and returns what it returns.
  template <typename Run>
  auto withBatch(BatchOptions options, Run run) {
    DriveMap drives;
    drives.set('d', root_.path());
    PosixFileSystem files(std::move(drives), "UTF-8");
    FakeConsole console;
    ConversionContext context(files, files, console, "UTF-8");
    BatchConversion batch(context, report_, options);
    return run(batch);
  }

  TempDirectory root_;
  RecordingReport report_;
};

struct OperandCase {
  const char* what;
  std::string dataSet;  ///< the data set written, host bytes
  bool withCompanion;
  std::string operandName;  ///< in the case's folder
  BatchConversion::Outcome outcome;
  std::string
      error;  ///< the line on stderr after "ari2xls: OPERAND: " (FOLDER the case's), or empty
  std::string table;  ///< the table file written, or empty
};

TEST_F(BatchConversionTest, EachOperandIsConvertedOrReportedInOneLine) {
  using Outcome = BatchConversion::Outcome;
  const std::string five = repeated(kDataUtf8, 5);
  const std::string seven = repeated(kDataUtf8, 7);
  const OperandCase cases[] = {
      {"a data set", "abc", true, "abc.ari", Outcome::kConverted, "", "abcari.xls"},
      {"five double-byte characters fit in 12 code-page bytes", five, true, five + ".ari",
       Outcome::kConverted, "", five + "ari.xls"},
      {"seven of them do not", seven, true, seven + ".ari", Outcome::kNotADataSet,
       "skipped: more than 12 bytes before .ari", ""},
      {"no .ari file", "abc", true, "abc.se", Outcome::kNotADataSet, "skipped: not a .ari file",
       ""},
      {"no companion file", "abc", false, "abc.ari", Outcome::kFailed,
       "FOLDER/abc.se: No such file or directory", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const OperandCase& c = cases[i];
    SCOPED_TRACE(c.what);
    // Each case in a folder of its own.
    const std::string directory = "case" + std::to_string(i);
    report_.events.clear();
    writeDataSet(c.dataSet, c.withCompanion, directory);
    const std::vector<std::string> operands = {operand(directory + "/" + c.operandName)};
    Outcome outcome = withBatch({.verbose = true}, [&](BatchConversion& batch) {
      return batch.convertOperand(operands, 0);
    });
    EXPECT_EQ(outcome, c.outcome);
    std::vector<std::string> expected;
    if (!c.table.empty()) expected.push_back("out: " + operand(directory + "/" + c.table));
    if (!c.error.empty()) {
      std::string error = c.error;
      if (error.starts_with("FOLDER")) error.replace(0, 6, operand(directory));
      expected.push_back("err: ari2xls: " + operands[0] + ": " + error);
    }
    EXPECT_EQ(report_.events, expected);
    // A converted data set has its table beside its files; the others leave nothing new in the
    // folder, not even an empty companion file.
    std::set<std::string> entries = root_.entries(directory);
    if (!c.table.empty()) {
      EXPECT_EQ(entries, (std::set<std::string>{c.dataSet + ".ari", c.dataSet + ".se", c.table}));
    } else {
      EXPECT_EQ(entries.size(), c.withCompanion ? 2u : 1u);
    }
  }
}

TEST_F(BatchConversionTest, ConvertAllShowsProgressAndEndsWithTheSummary) {
  writeDataSet("abc");
  writeDataSet("xyz", false);
  const std::vector<std::string> operands = {operand("abc.ari"), operand("xyz.ari"),
                                             operand("notes.txt")};
  int status = withBatch({}, [&](BatchConversion& batch) { return batch.convertAll(operands); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(report_.events, (std::vector<std::string>{
                                "[started 3]",
                                "[1 done]",
                                "err: ari2xls: " + operands[1] + ": " + operand("xyz.se") +
                                    ": No such file or directory",
                                "[2 done]",
                                "err: ari2xls: " + operands[2] + ": skipped: not a .ari file",
                                "[3 done]",
                                "[ended]",
                                "err: ari2xls: 1 data set converted, 1 failed, 1 skipped",
                            }));
}

TEST_F(BatchConversionTest, AFailedOutputLineEndsTheOutputAndFailsTheBatch) {
  writeDataSet("abc");
  writeDataSet("def");
  report_.failOutput = EPIPE;
  const std::vector<std::string> operands = {operand("abc.ari"), operand("def.ari")};
  int status = withBatch({.verbose = true},
                         [&](BatchConversion& batch) { return batch.convertAll(operands); });
  EXPECT_EQ(status, 1);
  // After the first failure nothing more is written to stdout; the summary says why.
  EXPECT_EQ(std::count_if(report_.events.begin(), report_.events.end(),
                          [](const std::string& event) { return event.starts_with("out: "); }),
            1);
  EXPECT_EQ(report_.events.back(),
            "err: ari2xls: write error: " + std::string(std::strerror(EPIPE)));
}

TEST_F(BatchConversionTest, AFatalErrorIsOneLineWithTheDiagnostic) {
  FatalIoError error;
  error.number = kNoMemory;
  withBatch({}, [&](BatchConversion& batch) {
    batch.reportFatalError(error);
    return 0;
  });
  std::string diagnostic = DiagnosticCatalog::diagnosticLine(error);
  while (diagnostic.ends_with('\n') || diagnostic.ends_with('\r')) diagnostic.pop_back();
  EXPECT_EQ(report_.events, std::vector<std::string>{"err: ari2xls: " + diagnostic});
}

}  // namespace
}  // namespace ari2xls
