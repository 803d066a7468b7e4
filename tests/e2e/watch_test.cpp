// ari2xls --watch: the data sets of a folder converted as they arrive. A writer (the test) writes
// the files in pieces, renames them into place, rewrites them and removes the folder; each table
// must be the one the batch writes, and nothing half written is ever converted. Nothing here is
// timed: each step waits for the converter's line, and fails only when none comes for long.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "e2e/proc_field.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// The longest a step waits for the converter's line before the test fails.
constexpr auto kOutcomeLimit = 30000ms;

/// `text` with each time stamp of the watch's lines as "TIME".
std::string stamped(const std::string& text) {
  static const std::regex kStamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, kStamp, "TIME");
}

/// Gives `path` a modification time `secondsAgo` seconds before now.
void ageFile(const std::string& path, int secondsAgo) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  struct timeval times[2] = {{now.tv_sec - secondsAgo, 0}, {now.tv_sec - secondsAgo, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

/// A watch of d:\data\map\ and the writer that feeds it.
class WatchTest : public E2eTest {
 protected:
  /// Starts `ari2xls --watch` with `args` after it.
  std::unique_ptr<ChildProcess> startWatch(std::vector<std::string> args = {},
                                           std::vector<std::string> limits = {}) {
    args.insert(args.begin(), "--watch");
    return start({.args = args, .limits = limits});
  }
  /// Writes the data set `base` with both files a minute old, as if written long ago.
  void writeOldDataSet(const std::string& base, const DataSet& set) const {
    writeDataSet(base, set);
    ageFile(mapPath(base + ".ari"), 60);
    ageFile(mapPath(base + ".se"), 60);
  }
  /// Waits until stdout holds `line`.
  static void waitForLine(ChildProcess& watch, const std::string& line) {
    ASSERT_TRUE(watch.waitForStdout(line, kOutcomeLimit)) << "no " << line << "\nstdout:\n"
                                                          << watch.outSoFar() << "stderr:\n"
                                                          << watch.errSoFar();
  }
  /// Writes a data set of its own and waits until it is converted, twice: the second one is
  /// written once the first one's round is under way, so it comes in a later round, and every
  /// change made before the first one has been acted on by then.
  void passMarker(ChildProcess& watch) {
    for (int k = 0; k < 2; ++k) {
      std::string base = "mark" + std::to_string(++markers_);
      writeDataSet(base, workedExampleDataSet());
      waitForLine(watch, " " + shownMapDir() + sep() + "" + base + ".ari: converted\n");
    }
  }
  /// Waits until stdout tells `count` times of `operand` converted.
  static void waitForConversions(ChildProcess& watch, const std::string& operand, int count) {
    const auto deadline = std::chrono::steady_clock::now() + kOutcomeLimit;
    while (conversionsOf(watch, operand) < count && std::chrono::steady_clock::now() < deadline) {
      if (!watch.stillRunningAfter(20ms)) break;
    }
    ASSERT_GE(conversionsOf(watch, operand), count) << watch.outSoFar() << watch.errSoFar();
  }
  /// How many lines of stdout tell of `operand` converted.
  static int conversionsOf(const ChildProcess& watch, const std::string& operand) {
    const std::string& out = watch.outSoFar();
    int count = 0;
    std::string needle = " " + operand + ": converted\n";
    for (std::size_t at = out.find(needle); at != std::string::npos;
         at = out.find(needle, at + 1)) {
      ++count;
    }
    return count;
  }
  /// The folder of d:\data\map\ as the program names it.
  std::string shownMapDir() const { return programPath(mapDir()); }
  /// What the program puts between a folder and a name in it.
  static std::string sep() { return launchedOnWindows() ? "\\" : "/"; }
  int markers_ = 0;
};

// At the start, the data sets whose table is missing or older than a file are converted (the
// --new rule) and the others left alone; --once then ends with the status of what it did.
TEST_F(WatchTest, OnceConvertsWhatIsOutOfDateAndEnds) {
  writeOldDataSet("abc", workedExampleDataSet());  // no table
  writeOldDataSet("def", nullValuesDataSet());     // a table older than its files
  writeMapFile("defari.xls", "old");
  ageFile(mapPath("defari.xls"), 120);
  writeOldDataSet("ghi", highValuesDataSet());  // up to date: left as it is
  writeMapFile("ghiari.xls", "kept");
  RunResult result = run("", {.args = {"--watch", "--once"}});
  EXPECT_EQ(describeEnd(result), "exit 0") << result.err;
  EXPECT_EQ(stamped(result.out), "TIME " + shownMapDir() + sep() + "abc.ari: converted\nTIME " +
                                     shownMapDir() + sep() + "def.ari: converted\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readMapFile("abcari.xls"), workedExampleDataSet().expectedTableFile());
  EXPECT_EQ(readMapFile("defari.xls"), nullValuesDataSet().expectedTableFile());
  EXPECT_EQ(readMapFile("ghiari.xls"), "kept");

  // A second run finds everything up to date; a folder given twice is looked at once.
  const std::string map = programPath(mapDir());
  result = run("", {.args = {"--watch", "--once", map, programPath(mapDir() + "/")}});
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(result.out + result.err, "");

  // A folder that is not there fails a run for cron; the others are converted all the same.
  std::filesystem::remove(mapPath("abcari.xls"));
  const std::string run8 = programPath(driveRoot() + "/run8");
  result = run("", {.args = {"--watch", "--once", run8, map}});
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(stamped(result.err), "ari2xls: TIME " + run8 + ": no such folder\n");
  EXPECT_EQ(stamped(result.out), "TIME " + map + sep() + "abc.ari: converted\n");
}

// With --output-dir the tables go there, and the start's up-to-date rule looks at them there.
TEST_F(WatchTest, OnceIntoAnOutputDirectory) {
  writeOldDataSet("abc", workedExampleDataSet());
  const std::string out = driveRoot() + "/out";
  std::filesystem::create_directory(out);
  const std::vector<std::string> args = {"--watch", "--once", "--output-dir", programPath(out)};
  RunResult result = run("", {.args = args});
  EXPECT_EQ(describeEnd(result), "exit 0") << result.err;
  EXPECT_EQ(stamped(result.out), "TIME " + shownMapDir() + sep() + "abc.ari: converted\n");
  EXPECT_EQ(result.err, "");
  std::ifstream table(out + "/abcari.xls", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(table), {}),
            workedExampleDataSet().expectedTableFile());
  EXPECT_FALSE(std::filesystem::exists(mapPath("abcari.xls")));

  result = run("", {.args = args});
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(result.out + result.err, "") << "the table in the output directory is up to date";
}

// Letter-case twins as in the batch: the first in byte order keeps the table, the other is a
// failure line, and the status says so.
TEST_F(WatchTest, OnceFailureLinesAndTwinsAsInTheBatch) {
  writeOldDataSet("abc", workedExampleDataSet());
  writeOldDataSet("ABC", highValuesDataSet());
  writeMapFile("lone.ari", workedExampleDataSet().rawChannelFileText());
  ageFile(mapPath("lone.ari"), 60);
  RunResult result = run("", {.args = {"--watch", "--once", "-v"}});
  EXPECT_EQ(describeEnd(result), "exit 1");
  auto shown = [&](const std::string& name) { return programPath(mapPath(name)); };
  // A data set whose companion file has not come yet is no failure: the next run takes it.
  EXPECT_EQ(stamped(result.out),
            "TIME " + shown("lone.ari") + ": no .se file yet; left for the next run\nTIME " +
                shown("ABC.ari") + ": converted to " + shown("ABCari.xls") + "\n");
  EXPECT_EQ(stamped(result.err), "ari2xls: TIME " + shown("abc.ari") +
                                     ": not converted: its table would be the one of " +
                                     shown("ABC.ari") +
                                     " (the names differ only in letter case)\n");
  EXPECT_EQ(readMapFile("ABCari.xls"), highValuesDataSet().expectedTableFile());

  // -q: the failure lines alone.
  std::filesystem::remove(mapPath("ABCari.xls"));
  RunResult quiet = run("", {.args = {"--watch", "--once", "-q"}});
  EXPECT_EQ(describeEnd(quiet), "exit 1");
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(stamped(quiet.err), stamped(result.err));
  EXPECT_EQ(readMapFile("ABCari.xls"), highValuesDataSet().expectedTableFile());
}

// A file written in pieces is converted once it is whole: written with pauses shorter than the
// settle time, or held open for writing through pauses longer than it.
TEST_F(WatchTest, AFileWrittenInPiecesIsConvertedOnlyWhole) {
  auto watch = startWatch({"--settle", "0.2"});
  ASSERT_TRUE(watch->stillRunningAfter(200ms));
  const DataSet set = nullValuesDataSet();
  writeMapFile("def.se", set.companionFileText());
  const std::string text = set.rawChannelFileText();
  if (launchedOnWindows()) {
    // A Linux process's open file holds no Windows share mode: the Windows program cannot tell
    // this writer is still at work, so here the file comes whole.
    writeMapFile("def.ari", text);
  } else {
    // Held open, with pauses of three settle times: a cut file such as "-30.0" cut to "-3"
    // would convert without an error into a wrong table.
    int fd = open(mapPath("def.ari").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    for (std::size_t at = 0; at < text.size(); at += 150) {
      std::string piece = text.substr(at, 150);
      ASSERT_EQ(write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      std::this_thread::sleep_for(600ms);
    }
    close(fd);
  }
  waitForLine(*watch, " " + shownMapDir() + sep() + "def.ari: converted\n");
  EXPECT_EQ(readMapFile("defari.xls"), set.expectedTableFile());

  // Opened and closed for each piece, with pauses well inside the settle time.
  const DataSet other = highValuesDataSet();
  const std::string otherText = other.rawChannelFileText();
  for (std::size_t at = 0; at < otherText.size(); at += 100) {
    std::ofstream out(mapPath("ghi.ari"), at == 0 ? std::ios::binary : std::ios::app);
    out << otherText.substr(at, 100);
    out.close();
    std::this_thread::sleep_for(20ms);
  }
  writeMapFile("ghi.se", other.companionFileText());
  passMarker(*watch);
  EXPECT_EQ(conversionsOf(*watch, shownMapDir() + sep() + "def.ari"), 1);
  EXPECT_EQ(conversionsOf(*watch, shownMapDir() + sep() + "ghi.ari"), 1);
  EXPECT_EQ(readMapFile("ghiari.xls"), other.expectedTableFile());
  EXPECT_EQ(watch->errSoFar(), "");
}

// A file renamed into place is converted; a later rewrite of an input converts it again, but a
// change of the table alone, or an input opened for writing and closed unwritten (as the
// converter's own readings do), does not.
TEST_F(WatchTest, RenamedIntoPlaceRewrittenAndTheTableAlone) {
  auto watch = startWatch({"--settle", "0.1", "-j", "2"});
  ASSERT_TRUE(watch->stillRunningAfter(200ms));
  writeMapFile("abc.se", workedExampleDataSet().companionFileText());
  writeMapFile("abc.ari.part", workedExampleDataSet().rawChannelFileText());
  ASSERT_EQ(rename(mapPath("abc.ari.part").c_str(), mapPath("abc.ari").c_str()), 0);
  const std::string abc = shownMapDir() + sep() + "abc.ari";
  waitForLine(*watch, " " + abc + ": converted\n");
  EXPECT_EQ(readMapFile("abcari.xls"), workedExampleDataSet().expectedTableFile());

  // The table alone, and an input opened read-write and closed.
  writeMapFile("abcari.xls", "changed by hand");
  ageFile(mapPath("abcari.xls"), 1);
  close(open(mapPath("abc.ari").c_str(), O_RDWR | O_CLOEXEC));
  close(open(mapPath("abc.se").c_str(), O_RDWR | O_CLOEXEC));
  passMarker(*watch);
  EXPECT_EQ(conversionsOf(*watch, abc), 1);
  EXPECT_EQ(readMapFile("abcari.xls"), "changed by hand");

  // The raw channel file rewritten in place: converted again, to the new table.
  writeMapFile("abc.ari", highValuesDataSet().rawChannelFileText());
  passMarker(*watch);
  EXPECT_EQ(conversionsOf(*watch, abc), 2);
  DataSet rewritten = highValuesDataSet();
  rewritten.companionLine = workedExampleDataSet().companionLine;
  EXPECT_EQ(readMapFile("abcari.xls"), rewritten.expectedTableFile());
  EXPECT_EQ(watch->errSoFar(), "");
}

// A file held open for writing by another program, with its sharing lock, is waited for however
// long it stays unchanged; closed, the data set is converted.
TEST_F(WatchTest, AFileOpenForWritingElsewhereIsWaitedFor) {
  writeDataSet("abc", workedExampleDataSet());
  // On Windows the writer has the file open sharing it for reading only.
  int held = -1;
  std::unique_ptr<ChildProcess> holder;
  if (launchedOnWindows()) {
    holder = holdWithShareMode(mapPath("abc.se"), {"read"});
    ASSERT_TRUE(holder);
  } else {
    held = holdWriteLock(mapPath("abc.se"));
    ASSERT_GE(held, 0);
  }
  auto watch = startWatch({"--settle", "0.05"});
  passMarker(*watch);
  passMarker(*watch);
  EXPECT_EQ(conversionsOf(*watch, shownMapDir() + sep() + "abc.ari"), 0);
  if (held >= 0) close(held);
  if (holder) {
    holder->closeInput();
    EXPECT_EQ(describeEnd(holder->finish(kRunTimeout)), "exit 0");
  }
  waitForLine(*watch, " " + shownMapDir() + sep() + "abc.ari: converted\n");
  EXPECT_EQ(readMapFile("abcari.xls"), workedExampleDataSet().expectedTableFile());
}

// The folder removed (or renamed away) and made again, and a folder not there at the start: one
// line for its going, one for its coming back, and the data sets of the folder that comes back
// are converted.
TEST_F(WatchTest, TheFolderGoesAndComesBack) {
  namespace fs = std::filesystem;
  const std::string run7 = driveRoot() + "/run7", shownRun7 = programPath(run7);
  auto watch = startWatch({"--settle", "0.1", programPath(mapDir()), shownRun7});
  ASSERT_TRUE(watch->waitForStderr("run7: no such folder; waiting for it\n", kOutcomeLimit));
  fs::create_directory(run7);
  ASSERT_TRUE(watch->waitForStderr("run7: folder back; watching it\n", kOutcomeLimit));
  writeDriveFile("run7/abc.ari", workedExampleDataSet().rawChannelFileText());
  writeDriveFile("run7/abc.se", workedExampleDataSet().companionFileText());
  waitForLine(*watch, " " + shownRun7 + sep() + "abc.ari: converted\n");

  struct Going {
    const char* how;
    bool renamed;
  };
  int conversions = 0;
  for (const Going going : {Going{"removed", false}, Going{"renamed away", true}}) {
    SCOPED_TRACE(going.how);
    std::string before = watch->errSoFar();
    if (going.renamed) {
      fs::rename(run7, run7 + ".old");
    } else {
      fs::remove_all(run7);
    }
    ASSERT_TRUE(watch->waitForStderr(before + "ari2xls: ", kOutcomeLimit));
    ASSERT_TRUE(watch->waitForStderr("run7: folder gone; waiting for its return\n", kOutcomeLimit));
    fs::create_directory(run7);
    writeDriveFile("run7/def.ari", nullValuesDataSet().rawChannelFileText());
    writeDriveFile("run7/def.se", nullValuesDataSet().companionFileText());
    waitForConversions(*watch, shownRun7 + sep() + "def.ari", ++conversions);
    std::optional<std::string> table;
    {
      std::ifstream in(run7 + "/defari.xls", std::ios::binary);
      table = std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(table, nullValuesDataSet().expectedTableFile());
    std::string after = watch->errSoFar().substr(before.size());
    EXPECT_EQ(stamped(after), "ari2xls: TIME " + shownRun7 +
                                  ": folder gone; waiting for its return\nari2xls: TIME " +
                                  shownRun7 + ": folder back; watching it\n");
    // The data set converted again in the next round is the new one's.
    fs::remove_all(run7 + ".old");
    std::string out = watch->outSoFar();
    std::size_t clear = out.size();
    passMarker(*watch);
    EXPECT_EQ(watch->outSoFar().find(shownRun7, clear), std::string::npos);
  }
}

// Changes the queue could not hold are not lost: the watch, stopped while more events arrive than
// the queue takes, lists the folder afresh and converts what arrived meanwhile.
TEST_F(WatchTest, AQueueOverflowMissesNothing) {
  if (launchedOnWindows())
    GTEST_SKIP() << "the overflow is made with the inotify queue's size from /proc and SIGSTOP";
  std::optional<long long> queueSize;
  {
    std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
    long long value = 0;
    if (in >> value) queueSize = value;
  }
  if (!queueSize || *queueSize > 200000) GTEST_SKIP() << "the inotify queue is too long to fill";
  writeOldDataSet("abc", workedExampleDataSet());
  auto watch = startWatch({"--settle", "0.05"});
  waitForLine(*watch, " " + shownMapDir() + sep() + "abc.ari: converted\n");
  watch->sendSignal(SIGSTOP);
  // Writes to two files by turns: each is an event of its own, which the queue cannot merge.
  {
    int first = open(mapPath("filler1.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    int second = open(mapPath("filler2.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    for (long long k = 0; k <= *queueSize; ++k) {
      ASSERT_EQ(write(k % 2 == 0 ? first : second, "x", 1), 1);
    }
    close(first);
    close(second);
    unlink(mapPath("filler1.txt").c_str());
    unlink(mapPath("filler2.txt").c_str());
  }
  // Arrived after the queue overflowed: no event of them is left.
  writeDataSet("def", nullValuesDataSet());
  writeMapFile("abc.ari", highValuesDataSet().rawChannelFileText());
  watch->sendSignal(SIGCONT);
  waitForLine(*watch, " " + shownMapDir() + sep() + "def.ari: converted\n");
  passMarker(*watch);
  EXPECT_EQ(readMapFile("defari.xls"), nullValuesDataSet().expectedTableFile());
  EXPECT_EQ(conversionsOf(*watch, shownMapDir() + sep() + "abc.ari"), 2);
  DataSet rewritten = highValuesDataSet();
  rewritten.companionLine = workedExampleDataSet().companionLine;
  EXPECT_EQ(readMapFile("abcari.xls"), rewritten.expectedTableFile());
}

/// How a watch is ended, and the status it must end with.
struct EndCase {
  int signal;
  bool failure;  ///< a conversion failed before the signal (the disk full)
  int status;
};

// SIGINT, SIGTERM and SIGHUP end the watch with 0 when every conversion succeeded and 1 when one
// failed; a disk that refuses the tables is a failure line each, and the watch goes on.
TEST_F(WatchTest, ASignalEndsTheWatchWithItsStatus) {
  if (launchedOnWindows())
    GTEST_SKIP() << "Wine ends a Windows program on SIGTERM and SIGHUP itself (it dies of the "
                    "signal), and under prlimit's file-size limit Wine itself fails; the Ctrl-C "
                    "event's end is ASignalLeavesEveryTableWholeOrAbsent's";
  for (const EndCase c : {EndCase{SIGINT, false, 0}, EndCase{SIGTERM, true, 1},
                          EndCase{SIGHUP, false, 0}, EndCase{SIGHUP, true, 1}}) {
    SCOPED_TRACE(strsignal(c.signal) + std::string(c.failure ? " after a failure" : ""));
    std::filesystem::remove_all(mapDir());
    std::filesystem::create_directory(mapDir());
    // A file size limit below a table's size stands for a full disk.
    auto watch =
        startWatch({"--settle", "0.05"}, c.failure ? std::vector<std::string>{"--fsize=1024"}
                                                   : std::vector<std::string>{});
    ASSERT_TRUE(watch->stillRunningAfter(100ms));
    writeDataSet("abc", workedExampleDataSet());
    if (c.failure) {
      ASSERT_TRUE(watch->waitForStderr("abc.ari: ", kOutcomeLimit));
      ASSERT_TRUE(watch->waitForStderr("File too large", kOutcomeLimit));
      writeDataSet("def", nullValuesDataSet());
      ASSERT_TRUE(watch->waitForStderr("def.ari: ", kOutcomeLimit));
      ASSERT_TRUE(watch->stillRunningAfter(100ms));
    } else {
      waitForLine(*watch, " " + shownMapDir() + sep() + "abc.ari: converted\n");
    }
    watch->sendSignal(c.signal);
    RunResult result = watch->finish();
    EXPECT_EQ(describeEnd(result), "exit " + std::to_string(c.status)) << result.err;
  }
}

// A signal while many tables are being written ends the watch once the one being written is
// whole: every table left is complete.
TEST_F(WatchTest, ASignalLeavesEveryTableWholeOrAbsent) {
  auto watch = startWatch({"--settle", "0", "-j", "4"});
  ASSERT_TRUE(watch->stillRunningAfter(100ms));
  for (int k = 0; k < 300; ++k) writeDataSet("s" + std::to_string(k), workedExampleDataSet());
  ASSERT_TRUE(watch->waitForStdout(": converted\n", kOutcomeLimit));
  watch->sendSignal(runEndingSignals().front());
  RunResult result = watch->finish();
  EXPECT_EQ(describeEnd(result), "exit 0") << result.err;
  for (int k = 0; k < 300; ++k) {
    std::optional<std::string> table = readMapFile("s" + std::to_string(k) + "ari.xls");
    if (table) {
      EXPECT_EQ(*table, workedExampleDataSet().expectedTableFile()) << k;
    }
  }
}

// The systemd user unit runs the installed program's watch on its instance's folder, one argument
// however many blanks the folder's name holds, and its stop signal ends it with the watch's
// status.
TEST_F(WatchTest, TheUserUnitWatchesItsInstanceFolder) {
  if (launchedOnWindows()) GTEST_SKIP() << "the systemd unit runs the Linux program";
  std::ifstream unit(ARI2XLS_E2E_SOURCE_DIR "/../../packaging/ari2xls-watch@.service.in");
  ASSERT_TRUE(unit);
  std::string line, command, stopSignal;
  while (std::getline(unit, line)) {
    if (line.starts_with("ExecStart=")) command = line.substr(10);
    if (line.starts_with("KillSignal=")) stopSignal = line.substr(11);
  }
  EXPECT_EQ(stopSignal, "SIGTERM");
  // systemd splits the line into words first, then puts the instance (%f) into its word.
  const std::string folder = driveRoot() + "/lab run 7";
  std::filesystem::create_directory(folder);
  std::vector<std::string> argv;
  std::istringstream words(command);
  for (std::string word; words >> word;) {
    if (word == "@ARI2XLS_INSTALLED_BINARY@") {
      std::vector<std::string> launched = converterCommand();
      argv.insert(argv.end(), launched.begin(), launched.end());
    } else {
      argv.push_back(word == "%f" ? folder : word);
    }
  }
  ASSERT_EQ(argv.back(), folder) << command;
  ChildProcess service(argv, environment({}), workingDirectory());
  writeDriveFile("lab run 7/abc.ari", workedExampleDataSet().rawChannelFileText());
  writeDriveFile("lab run 7/abc.se", workedExampleDataSet().companionFileText());
  waitForLine(service, " " + folder + "/abc.ari: converted\n");
  service.sendSignal(SIGTERM);
  RunResult result = service.finish();
  EXPECT_EQ(describeEnd(result), "exit 0") << result.err;
  EXPECT_EQ(result.err, "");
}

// Memory and descriptors stay flat while data sets arrive and are removed once converted. The
// normal run takes 2,000; ARI2XLS_WATCH_SOAK=100000 runs the long soak by hand.
TEST_F(WatchTest, MemoryAndDescriptorsStayFlatOverASoak) {
  if (launchedOnWindows()) GTEST_SKIP() << "memory and descriptors are read from /proc";
  long long total = 2000;
  if (const char* soak = std::getenv("ARI2XLS_WATCH_SOAK")) total = std::atoll(soak);
  auto watch = startWatch({"--settle", "0.05"});
  ASSERT_TRUE(watch->stillRunningAfter(100ms));
  const DataSet set = workedExampleDataSet();
  const std::string raw = set.rawChannelFileText(), companion = set.companionFileText();
  auto openDescriptors = [&] {
    std::error_code error;
    long long count = 0;
    for (auto it = std::filesystem::directory_iterator(
             "/proc/" + std::to_string(watch->pid()) + "/fd", error);
         it != std::filesystem::directory_iterator(); ++it) {
      ++count;
    }
    return count;
  };
  std::optional<long long> memoryAfterWarmUp, descriptorsAfterWarmUp;
  constexpr long long kBatch = 50;
  for (long long done = 0; done < total; done += kBatch) {
    for (long long k = done; k < done + kBatch; ++k) {
      writeMapFile("d" + std::to_string(k) + ".ari", raw);
      writeMapFile("d" + std::to_string(k) + ".se", companion);
    }
    for (long long k = done; k < done + kBatch; ++k) {
      waitForLine(*watch,
                  " " + shownMapDir() + sep() + "d" + std::to_string(k) + ".ari: converted\n");
    }
    for (long long k = done; k < done + kBatch; ++k) {
      for (const char* ending : {".ari", ".se", "ari.xls"}) {
        unlink(mapPath("d" + std::to_string(k) + ending).c_str());
      }
    }
    if (done == 10 * kBatch) {
      memoryAfterWarmUp = procField(watch->pid(), "status", "VmRSS");
      descriptorsAfterWarmUp = openDescriptors();
    }
  }
  ASSERT_TRUE(memoryAfterWarmUp);
  std::optional<long long> memory = procField(watch->pid(), "status", "VmRSS");
  ASSERT_TRUE(memory);
  // Resident memory moves by a few pages as the allocator's free lists settle; a leak of even a
  // hundred bytes a data set would pass this by far at the long soak. The sanitizer's quarantine
  // holds freed memory back, so there only the descriptors count.
  if (!kAddressSanitizer) {
    EXPECT_LE(*memory, *memoryAfterWarmUp + 2048) << "KiB after " << total << " data sets";
  }
  EXPECT_EQ(openDescriptors(), *descriptorsAfterWarmUp);
  EXPECT_EQ(watch->errSoFar(), "");
}

}  // namespace
}  // namespace e2e
