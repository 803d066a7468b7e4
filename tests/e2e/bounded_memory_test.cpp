// Memory bounded by the work, not by the files: a huge raw channel file, a line of 256 MiB
// before the values and a companion file with a 256 MiB first line are each converted right,
// with a peak resident set of at most 8 MiB, and what need not be read is not read. Numeric
// tokens of hundreds of MiB and console input beyond its bound take no more memory either.
//
// The files are built in the test's temporary drive, streamed in chunks (never held in
// memory), and removed with it.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "e2e/address_sanitizer.h"
#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"
#include "e2e/proc_field.h"

namespace e2e {
namespace {

/// The bound on the converter's peak resident set size.
constexpr long kPeakRssLimitKiB = 8 * 1024;

/// The size of the sparse raw channel file.
constexpr off_t kHugeFileSize = off_t{1} << 30;
/// The length of the long lines.
constexpr off_t kLongLineLength = off_t{256} << 20;
/// What a run may read in all when the long parts of its files are never read: the two
/// readings of the raw channel file and the companion file through their input windows, the
/// typed lines and the program's own start-up, with room to spare.
constexpr long long kSmallReadLimit = 4LL << 20;
/// The longest a run may take before it is killed and the test fails; far above what a run
/// needs, so that a slow machine never fails it.
constexpr std::chrono::seconds kRunLimit{60};

/// Why the bounds are not checked under Wine: each is a bound on one run's own figures, not a
/// difference between two runs in which Wine's share would cancel, and Wine's share alone is
/// above them (measured at the name prompt, before any data set is read).
constexpr const char* kWineOwnShare =
    "what a Windows program under Wine holds and reads counts Wine's own memory and files: at "
    "the name prompt, before any data set is read, the run already has a peak resident set of "
    "about 35 MiB and has read about 20 MB, above the bounds of one run's own figures here";

/// Throws with the errno text when a system call failed.
void check(bool ok, const char* what) {
  if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

/// One conversion whose memory and input were measured once the data set was done.
struct MeasuredRun {
  std::string out;             ///< everything written to stdout
  std::string err;             ///< everything written to stderr
  int exitStatus = -1;         ///< the exit status, -1 if the process did not exit
  long peakRssKiB = -1;        ///< VmHWM at the continue prompt, -1 if unknown
  long long bytesRead = -1;    ///< rchar at the continue prompt, -1 if unknown
  bool reachedPrompt = false;  ///< the continue prompt appeared in time
};

class BoundedMemoryTest : public E2eTest {
 protected:
  /// Appends `bytes` to a file in d:\data\map\.
  void appendText(const std::string& name, const std::string& bytes) const {
    std::ofstream file(mapPath(name), std::ios::binary | std::ios::app);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + mapPath(name));
  }
  /// Appends `count` bytes `fill` to a file in d:\data\map\, one MiB at a time.
  void appendFill(const std::string& name, char fill, off_t count) const {
    const std::string chunk(1 << 20, fill);
    std::ofstream file(mapPath(name), std::ios::binary | std::ios::app);
    for (off_t left = count; left > 0;) {
      auto n = static_cast<std::streamsize>(std::min<off_t>(left, chunk.size()));
      file.write(chunk.data(), n);
      left -= n;
    }
    if (!file) throw std::runtime_error("cannot write " + mapPath(name));
  }

  /// Converts the data set `base` and ends the run. The converter's peak resident set (VmHWM)
  /// and its bytes read (rchar) are taken at the continue prompt, when the data set is done and
  /// the process still runs. The ru_maxrss of wait4 would be no measure: the kernel folds the
  /// resident set of the test process the child was started from into it at the exec.
  MeasuredRun convert(const std::string& base) const {
    const RunOptions options;
    ChildProcess child(commandLine(options), environment(options), workingDirectory());
    child.sendInput(base + "\n");
    MeasuredRun run;
    // The data set is done at the continue prompt; a failure shows the end-of-run question.
    const std::string prompt = continuePromptLine();
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (!(run.reachedPrompt = child.waitForStdout(prompt, std::chrono::milliseconds(20)))) {
      if (child.errSoFar().find("[y/N]") != std::string::npos ||
          std::chrono::steady_clock::now() >= deadline ||
          !child.stillRunningAfter(std::chrono::milliseconds(0))) {
        break;
      }
    }
    if (run.reachedPrompt) {
      run.peakRssKiB = procField(child.pid(), "status", "VmHWM").value_or(-1);
      run.bytesRead = procField(child.pid(), "io", "rchar").value_or(-1);
      child.sendInput("0\n");
    }
    child.closeInput();
    RunResult result = child.finish(kRunLimit);
    run.out = std::move(result.out);
    run.err = std::move(result.err);
    if (result.exited) run.exitStatus = result.exitStatus;
    return run;
  }

  /// The worked example's data set abc: its table file and the console of one cycle.
  void expectWorkedExampleConverted(const MeasuredRun& run, const DataSet& set) const {
    ASSERT_TRUE(run.reachedPrompt) << "no continue prompt; stdout:\n"
                                   << run.out << "\nstderr:\n"
                                   << run.err;
    EXPECT_EQ(run.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
    EXPECT_EQ(run.err, endOfRunQuestion(0));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readMapFile("abcari.xls"), set.expectedTableFile());
    RecordProperty("peak_rss_kib", std::to_string(run.peakRssKiB));
    RecordProperty("bytes_read", std::to_string(run.bytesRead));
    if (kAddressSanitizer) return;
    ASSERT_GT(run.peakRssKiB, 0) << "VmHWM not found in /proc";
    EXPECT_LE(run.peakRssKiB, kPeakRssLimitKiB) << "peak resident set in KiB";
  }
};

TEST_F(BoundedMemoryTest, HugeRawChannelFileIsReadOnlyUpToItsLastValue) {
  if (launchedOnWindows()) GTEST_SKIP() << kWineOwnShare;
  const DataSet set = workedExampleDataSet();
  writeDataSet("abc", set);
  // Sparse: everything after the 132 values reads as NUL bytes and takes no disk space.
  check(truncate(mapPath("abc.ari").c_str(), kHugeFileSize) == 0, "truncate");

  MeasuredRun run = convert("abc");

  expectWorkedExampleConverted(run, set);
  if (run.bytesRead >= 0) {
    EXPECT_LT(run.bytesRead, kSmallReadLimit) << "bytes read";
  }
}

TEST_F(BoundedMemoryTest, LongLineOfBlanksBeforeTheValuesIsStreamed) {
  if (launchedOnWindows()) GTEST_SKIP() << kWineOwnShare;
  const DataSet set = workedExampleDataSet();
  writeMapFile("abc.ari", "");
  appendFill("abc.ari", ' ', kLongLineLength);
  appendText("abc.ari", "\n");
  appendText("abc.ari", set.rawChannelFileText());
  writeMapFile("abc.se", set.companionFileText());

  MeasuredRun run = convert("abc");

  expectWorkedExampleConverted(run, set);
  // Both readings of the raw channel file pass over the whole line.
  if (run.bytesRead >= 0) {
    EXPECT_GE(run.bytesRead, 2 * kLongLineLength) << "bytes read";
  }
}

TEST_F(BoundedMemoryTest, LongCompanionFirstLineIsReadOnlyUpToItsFields) {
  if (launchedOnWindows()) GTEST_SKIP() << kWineOwnShare;
  const DataSet set = workedExampleDataSet();
  writeMapFile("abc.ari", set.rawChannelFileText());
  // Digits after position 20 would change H5 if they were ever taken for a field.
  writeMapFile("abc.se", set.companionLine);
  appendFill("abc.se", '7', kLongLineLength);
  appendText("abc.se", "\n99999 this line is never read\n");

  MeasuredRun run = convert("abc");

  expectWorkedExampleConverted(run, set);
  if (run.bytesRead >= 0) {
    EXPECT_LT(run.bytesRead, kSmallReadLimit) << "bytes read";
  }
}

TEST_F(BoundedMemoryTest, LongNumericTokensAreReadInBoundedMemory) {
  if (launchedOnWindows()) GTEST_SKIP() << kWineOwnShare;
  const DataSet set = workedExampleDataSet();
  const std::string text = set.rawChannelFileText();
  const std::size_t channel2 = text.find("12.7");
  ASSERT_NE(channel2, std::string::npos);
  // H1 as 64 MiB of leading zeros and its 1; channel 2 as 12.7, 192 MiB of zeros and a final 1:
  // the values of the worked example.
  writeMapFile("abc.ari", "");
  appendFill("abc.ari", '0', kLongLineLength / 4);
  appendText("abc.ari", text.substr(0, channel2 + 4));
  appendFill("abc.ari", '0', kLongLineLength * 3 / 4);
  appendText("abc.ari", "1" + text.substr(channel2 + 4));
  writeMapFile("abc.se", set.companionFileText());

  MeasuredRun run = convert("abc");

  expectWorkedExampleConverted(run, set);
}

TEST_F(BoundedMemoryTest, LongConsoleLinesAreReadInBoundedMemory) {
  if (launchedOnWindows()) GTEST_SKIP() << kWineOwnShare;
  writeDataSet("abc", workedExampleDataSet());
  const RunOptions options;
  ChildProcess child(commandLine(options), environment(options), workingDirectory());
  // A name line beyond the console's bound is error 22; the question passes over the rest of it
  // and reads the empty line after it: No, so the console stays open.
  const std::string longName(100 << 10, 'x');
  child.sendInput(longName + "\n\n");
  ASSERT_TRUE(child.waitForStderr("[y/N]\n", std::chrono::milliseconds(kRunLimit)))
      << child.errSoFar();
  // Kept open, the console reads and drops everything typed: lines of 1 MiB, 256 MiB in all.
  std::string line((1 << 20) - 1, 'y');
  line.push_back('\n');
  constexpr long long kLines = 256;
  for (long long i = 0; i < kLines; ++i) {
    child.sendInput(line);
    while (!child.inputWritten()) {
      ASSERT_TRUE(child.stillRunningAfter(std::chrono::milliseconds(1))) << child.errSoFar();
    }
  }
  // Every byte sent has been read once rchar has counted them.
  const long long sent = static_cast<long long>(longName.size()) + 2 + kLines * (1 << 20);
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (procField(child.pid(), "io", "rchar").value_or(0) < sent &&
         std::chrono::steady_clock::now() < deadline) {
    child.stillRunningAfter(std::chrono::milliseconds(5));
  }
  const long peakRssKiB = procField(child.pid(), "status", "VmHWM").value_or(-1);
  child.closeInput();
  RunResult result = child.finish(kRunLimit);

  EXPECT_TRUE(showsFatalError(
      result.err,
      {.diagnostic = "kovan: severe (22): input record too long, unit -3, file CONIN$"}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  RecordProperty("peak_rss_kib", std::to_string(peakRssKiB));
  if (kAddressSanitizer) return;
  ASSERT_GT(peakRssKiB, 0) << "VmHWM not found in /proc";
  EXPECT_LE(peakRssKiB, kPeakRssLimitKiB) << "peak resident set in KiB";
}

}  // namespace
}  // namespace e2e
