#include "batch/batch_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/batch_report.h"
#include "batch/stream_batch_report.h"
#include "charset/charset_converter.h"
#include "console/output_stream.h"
#include "console/terminal_facts.h"
#include "driver/conversion_context.h"
#include "driver/table_file_listener.h"
#include "hostfs/drive_map.h"
#include "hostfs/posix_drives.h"
#include "hostfs/posix_file_system.h"
#include "recordio/fatal_io_error.h"
#include "recordio/fixed_text.h"
#include "recordio/unit_table.h"
#include "support/fake_console.h"
#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using testing::FakeConsole;
using testing::TempDirectory;

/// Everything a batch tells, in order: "out: ", "err: " lines and the progress as "[started N]",
/// "[N done]", "[ended]". Takes the calls of several workers, one at a time, as the report's
/// contract has it.
class RecordingReport : public BatchReport {
 public:
  uint32_t outputLine(std::string_view line) override {
    record("out: " + std::string(line));
    return failOutput;
  }
  void errorLine(std::string_view line) override { record("err: " + std::string(line)); }
  void progressStarted(std::size_t total) override {
    record("[started " + std::to_string(total) + "]");
  }
  void progressMade(std::size_t done) override { record("[" + std::to_string(done) + " done]"); }
  void progressEnded() override { record("[ended]"); }

  std::vector<std::string> events;
  uint32_t failOutput = 0;

 private:
  void record(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events.push_back(std::move(event));
  }
  std::mutex mutex_;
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

  /// Runs `run` over a fresh batch of `jobs` workers, each with a file system and a context of
  /// its own over shared drives, telling `listener` (when there is one) of every table.
  template <typename Run>
  auto withWorkers(std::size_t jobs, BatchOptions options, TableFileListener* listener, Run run) {
    DriveMap map;
    map.set('d', root_.path());
    PosixDrives drives(std::move(map), "UTF-8");
    struct Parts {
      explicit Parts(PosixDrives& drives)
          : files(drives), context(files, files, console, "UTF-8") {}
      PosixFileSystem files;
      FakeConsole console;
      ConversionContext context;
    };
    std::deque<Parts> parts;
    std::vector<BatchWorker> workers;
    for (std::size_t k = 0; k < jobs; ++k)
      workers.push_back({&parts.emplace_back(drives).context, listener});
    BatchConversion batch(workers, report_, options);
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
       "FOLDER/abc.se: No such file or directory (error 29)", ""},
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
  EXPECT_EQ(report_.events,
            (std::vector<std::string>{
                "[started 3]",
                "[1 done]",
                "err: ari2xls: " + operands[1] + ": " + operand("xyz.se") +
                    ": No such file or directory (error 29)",
                "[2 done]",
                "err: ari2xls: " + operands[2] + ": skipped: not a .ari file",
                "[3 done]",
                "[ended]",
                "err: ari2xls: 1 data set converted, 1 failed, 0 up to date, 1 skipped",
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

TEST_F(BatchConversionTest, AFatalErrorIsOneLineWithTheReasonAndTheNumber) {
  FatalIoError error;
  error.number = kDivisionFlaw;
  withBatch({}, [&](BatchConversion& batch) {
    batch.reportFatalError(error);
    return 0;
  });
  EXPECT_EQ(report_.events,
            std::vector<std::string>{
                "err: ari2xls: the processor divides wrongly: please update the processor "
                "(error 201)"});
}

/// Sees every table written by every worker: which data sets are being written beside at once,
/// held for a moment each, so that two workers on one table would overlap.
class OverlapWatch : public TableFileListener {
 public:
  void tableFileWritten(const WrittenTable& table) override {
    const std::string name(trimBlanksAndNuls(table.names.tableFileName.view()));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (inFlight_.count(name) > 0) overlaps.push_back(name);
      inFlight_.insert(name);
      ++written[name];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_.erase(inFlight_.find(name));
  }

  std::vector<std::string> overlaps;
  std::map<std::string, int> written;

 private:
  std::mutex mutex_;
  std::multiset<std::string> inFlight_;
};

/// What a batch told, lines as a set (they may come in any order with several workers) and the
/// progress on its own.
struct Told {
  std::multiset<std::string> lines;
  std::vector<std::string> progress;
  std::string last;
};

Told toldOf(const std::vector<std::string>& events) {
  Told told;
  for (const std::string& event : events) {
    if (event.starts_with("[")) {
      told.progress.push_back(event);
    } else {
      told.lines.insert(event);
    }
  }
  if (!events.empty()) told.last = events.back();
  return told;
}

// Several workers give the outcomes one worker gives: the same lines (in any order), the summary
// last and exact, a progress that counts every operand once and never goes back, the same
// tables. Twins in another letter case fail whoever reaches them first, and a data set given
// several times is converted each time but never by two workers at once.
TEST_F(BatchConversionTest, SeveralWorkersTellWhatOneTellsAndNeverShareATable) {
  std::vector<std::string> operands;
  for (int i = 0; i < 24; ++i) {
    const std::string base = "s" + std::to_string(i);
    writeDataSet(base, i % 7 != 3);  // every seventh without its companion file
    operands.push_back(operand(base + ".ari"));
    // Side by side in the queue, so that workers would take them at once.
    if (i % 5 == 0) operands.insert(operands.end(), 2, operand("dup.ari"));
    if (i % 8 == 0) operands.push_back(operand("DUP.ari"));
  }
  writeDataSet("dup");
  root_.writeFile("DUP.ari", rawChannelFile());
  root_.writeFile("bad.ari", "1 2 3 4\n5 6 x\n");
  root_.writeFile("bad.se", kCompanionFile);
  operands.push_back(operand("bad.ari"));
  operands.push_back(operand("notes.txt"));

  auto tablesNow = [&] {
    std::map<std::string, std::string> now;
    for (const std::string& name : root_.entries()) {
      if (name.ends_with(".xls")) now[name] = root_.readFile(name);
    }
    return now;
  };
  int status1 = withWorkers(1, {.verbose = true}, nullptr,
                            [&](BatchConversion& batch) { return batch.convertAll(operands); });
  const Told one = toldOf(report_.events);
  const std::map<std::string, std::string> tables = tablesNow();
  for (const std::string& name : root_.entries()) {
    if (name.ends_with(".xls")) std::remove((root_ / name).c_str());
  }
  report_.events.clear();

  OverlapWatch watch;
  int status4 = withWorkers(4, {.verbose = true}, &watch,
                            [&](BatchConversion& batch) { return batch.convertAll(operands); });
  const Told four = toldOf(report_.events);

  EXPECT_EQ(status4, status1);
  EXPECT_EQ(status1, 1);
  EXPECT_EQ(four.lines, one.lines);
  EXPECT_EQ(four.last, one.last);
  EXPECT_EQ(one.last, "err: ari2xls: 31 data sets converted, 7 failed, 0 up to date, 1 skipped");
  std::vector<std::string> progress = {"[started " + std::to_string(operands.size()) + "]"};
  for (std::size_t i = 1; i <= operands.size(); ++i) {
    progress.push_back("[" + std::to_string(i) + " done]");
  }
  progress.push_back("[ended]");
  EXPECT_EQ(four.progress, progress);
  EXPECT_EQ(tablesNow(), tables);
  EXPECT_EQ(watch.overlaps, std::vector<std::string>{}) << "a table written by two at once";
  EXPECT_EQ(watch.written["d:\\data\\map\\dupari.xls"], 10) << "dup.ari is converted each time";
}

/// Holds the first `count` tables written, each until all of them are written or a few seconds
/// have passed, and records the folder of each: the data sets of folder k are named "fkn...", so
/// the folders that `count` workers are in at once.
class FolderGate : public TableFileListener {
 public:
  explicit FolderGate(std::size_t count) : count_(count) {}

  void tableFileWritten(const WrittenTable& table) override {
    const std::string name(trimBlanksAndNuls(table.names.tableFileName.view()));
    const std::string base = name.substr(name.rfind('\\') + 1);
    std::unique_lock<std::mutex> lock(mutex_);
    if (met.size() >= count_) return;
    met.insert(base.substr(0, base.find('n')));
    ++arrived_;
    arrivedChanged_.notify_all();
    arrivedChanged_.wait_for(lock, std::chrono::seconds(5), [&] { return arrived_ >= count_; });
  }

  std::multiset<std::string> met;  ///< the folders of the tables held together

 private:
  std::size_t count_;
  std::size_t arrived_ = 0;
  std::mutex mutex_;
  std::condition_variable arrivedChanged_;
};

// The operands come folder by folder; each of four workers starts in a folder of its own rather
// than all four in the first one, and every operand is still converted as by one worker.
TEST_F(BatchConversionTest, WorkersStartInFoldersOfTheirOwn) {
  std::vector<std::string> operands;
  for (int folder = 0; folder < 5; ++folder) {
    const std::string directory = "f" + std::to_string(folder);
    for (int i = 0; i < 6; ++i) {
      const std::string base = directory + "n" + std::to_string(i);
      writeDataSet(base, true, directory);
      operands.push_back(operand(directory + "/" + base + ".ari"));
    }
  }
  FolderGate gate(4);
  int status =
      withWorkers(4, {}, &gate, [&](BatchConversion& batch) { return batch.convertAll(operands); });
  EXPECT_EQ(gate.met, (std::multiset<std::string>{"f0", "f1", "f2", "f3"}));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(report_.events.back(),
            "err: ari2xls: 30 data sets converted, 0 failed, 0 up to date, 0 skipped");
  for (int folder = 0; folder < 5; ++folder) {
    const std::string directory = "f" + std::to_string(folder);
    for (int i = 0; i < 6; ++i) {
      const std::string base = directory + "n" + std::to_string(i);
      EXPECT_EQ(root_.entries(directory).count(base + "ari.xls"), 1u) << base;
    }
  }
}

// The report's lines reach their stream in one write each, whatever the workers do at once.
TEST(StreamBatchReportTest, EachLineOfManyWorkersIsOneWholeWrite) {
  /// A stream that takes a write byte by byte, so that writes made at once would interleave.
  class ByteStream : public OutputStream {
   public:
    uint32_t write(std::string_view bytes) override {
      for (char c : bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.push_back(c);
        std::this_thread::yield();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      ++writes;
      return 0;
    }
    bool waitUntilWritable(std::chrono::steady_clock::time_point) override { return true; }
    std::string text() {
      std::lock_guard<std::mutex> lock(mutex_);
      return text_;
    }
    int writes = 0;

   private:
    std::mutex mutex_;
    std::string text_;
  };
  class NoTerminal : public TerminalFacts {
   public:
    bool isTerminal() override { return false; }
    bool inForeground() override { return true; }
    bool passesBackgroundOutput() override { return true; }
    std::size_t columns() override { return 80; }
  };
  ByteStream out, error;
  NoTerminal terminal;
  StreamBatchReport report(out, error, terminal);
  constexpr int kWorkers = 4, kLines = 200;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = "worker " + std::to_string(w) + " line " + std::to_string(i);
        (i % 2 == 0 ? report.outputLine(line) : (report.errorLine(line), 0u));
        report.progressMade(static_cast<std::size_t>(i));
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::multiset<std::string> expected, got;
  for (int w = 0; w < kWorkers; ++w) {
    for (int i = 0; i < kLines; ++i) {
      expected.insert("worker " + std::to_string(w) + " line " + std::to_string(i));
    }
  }
  for (ByteStream* stream : {&out, &error}) {
    std::string text = stream->text();
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      got.insert(text.substr(start, end - start));
      start = end + 1;
    }
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(out.writes + error.writes, kWorkers * kLines) << "one write a line";
}

}  // namespace
}  // namespace ari2xls
