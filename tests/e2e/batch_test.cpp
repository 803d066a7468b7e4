// Batch conversion: FILE.ari operands converted in one call without a dialogue, each data set on
// its own, with one line per failure, a summary, and the tables the dialogue would write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/small_tmpfs.h"
#include "e2e/terminal_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class BatchTest : public E2eTest {
 protected:
  /// The folder of data sets, outside d:\data\map\.
  std::string folder() const { return driveRoot() + "/run7"; }
  /// The host path of a file in the folder.
  std::string inFolder(const std::string& name) const { return folder() + "/" + name; }
  /// Writes a file of the folder.
  void writeFolderFile(const std::string& name, const std::string& bytes) const {
    writeDriveFile("run7/" + name, bytes);
  }
  /// Writes the data set `base` into the folder; `ending` is the raw channel file's ending.
  void writeFolderDataSet(const std::string& base, const DataSet& set,
                          const std::string& ending = ".ari") const {
    writeFolderFile(base + ending, set.rawChannelFileText());
    writeFolderFile(base + ".se", set.companionFileText());
  }
  /// The bytes of the file at `path`, or nothing.
  static std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  /// The bytes of a file in the folder, or nothing.
  std::optional<std::string> readFolderFile(const std::string& name) const {
    return readFile(inFolder(name));
  }
  /// Runs the converter on the folder's `names`, after `options`, with nothing on stdin.
  RunResult runBatch(const std::vector<std::string>& names,
                     std::vector<std::string> options = {}) const {
    for (const std::string& name : names) options.push_back(inFolder(name));
    return run("", {.args = options});
  }
  /// Sets a folder file's modification time to `seconds` after the epoch.
  void setTime(const std::string& name, time_t seconds) const {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, inFolder(name).c_str(), times, 0), 0) << name;
  }
  /// The modification time of a folder file in seconds.
  time_t timeOf(const std::string& name) const {
    struct stat status {};
    EXPECT_EQ(stat(inFolder(name).c_str(), &status), 0) << name;
    return status.st_mtime;
  }
};

TEST_F(BatchTest, FolderOfGoodBadAndUnnamableOperandsInOneCall) {
  const DataSet abc = workedExampleDataSet(), def = nullValuesDataSet(), ghi = highValuesDataSet();
  writeFolderDataSet("abc", abc);
  writeFolderDataSet("def", def);
  writeFolderDataSet("GHI", ghi, ".ARI");
  writeFolderDataSet("abcdefghijkl", abc);
  writeFolderFile("nose.ari", abc.rawChannelFileText());  // no companion file
  writeFolderDataSet("short", abc);
  writeFolderFile("short.ari", "1 2 3 4\n5 6 7\n");
  for (const char* name : {"a b.ari", "abcdefghijklm.ari", "x,y.ari", "it's.ari", "q\"t.ari",
                           "a?c.ari", "notes.txt", ".ari"}) {
    writeFolderDataSet(std::string(name).substr(0, std::string(name).rfind('.')), abc);
  }

  RunResult result = runBatch({"abc.ari", "nose.ari", "def.ari", "a b.ari", "gone.ari",
                               "abcdefghijklm.ari", "GHI.ARI", "short.ari", "x,y.ari", "it's.ari",
                               "q\"t.ari", "a?c.ari", "notes.txt", ".ari", "abcdefghijkl.ari"});

  auto failed = [&](const std::string& name, const std::string& reason) {
    return "ari2xls: " + inFolder(name) + ": " + reason + "\n";
  };
  auto skipped = [&](const std::string& name, const std::string& reason) {
    return "ari2xls: " + inFolder(name) + ": skipped: " + reason + "\n";
  };
  EXPECT_EQ(result.err,
            failed("nose.ari", inFolder("nose.se") + ": No such file or directory (error 29)") +
                skipped("a b.ari", "the base name holds a blank") +
                failed("gone.ari", "No such file or directory (error 29)") +
                skipped("abcdefghijklm.ari", "more than 12 bytes before .ari") +
                failed("short.ari", "the file ends before all of its values (error 24)") +
                skipped("x,y.ari", "the base name holds a comma") +
                skipped("it's.ari", "the base name holds an apostrophe") +
                skipped("q\"t.ari", "the base name holds a quotation mark") +
                skipped("a?c.ari", "the base name holds a character file names may not hold") +
                skipped("notes.txt", "not a .ari file") +
                skipped(".ari", "no base name before .ari") +
                // Where the program expands wildcards itself (Windows), "a?c.ari" names abc.ari
                // as well, converted a second time.
                (launchedOnWindows() ? "ari2xls: 5" : "ari2xls: 4") +
                " data sets converted, 3 failed, 0 up to date, 8 skipped\n");
  EXPECT_EQ(result.out, "") << "no dialogue and no table lines without --verbose";
  EXPECT_EQ(describeEnd(result), "exit 1");

  EXPECT_EQ(readFolderFile("abcari.xls"), abc.expectedTableFile());
  EXPECT_EQ(readFolderFile("defari.xls"), def.expectedTableFile());
  EXPECT_EQ(readFolderFile("GHIari.xls"), ghi.expectedTableFile());
  EXPECT_EQ(readFolderFile("abcdefghijklari.xls"), abc.expectedTableFile());
  // The failures left no table, and the missing companion file was not created.
  EXPECT_EQ(readFolderFile("nose.se"), std::nullopt);
  for (const char* table : {"noseari.xls", "shortari.xls", "goneari.xls", "a bari.xls", "ari.xls",
                            "abcdefghijkari.xls", "abcdefghijklmari.xls"}) {
    EXPECT_EQ(readFolderFile(table), std::nullopt) << table;
  }
  EXPECT_FALSE(std::filesystem::exists(mapDir() + "/abcari.xls")) << "d: itself is not used";
}

// The drive finds names in any letter case, so abc.ari and ABC.ARI in one folder would write one
// table: the first of them converts, each later one fails, and no table holds another's data.
TEST_F(BatchTest, LetterCaseTwinsInOneFolderNeverShareATable) {
  const DataSet abc = workedExampleDataSet(), high = highValuesDataSet(),
                nulls = nullValuesDataSet();
  writeFolderDataSet("abc", abc);
  writeFolderDataSet("ABC", high, ".ARI");
  writeFolderFile("aBc.ari", nulls.rawChannelFileText());  // its companion is abc.se, found by case
  writeFolderDataSet("def", nulls);
  writeFolderFile("bad.ari", "1 2 3 4\n5 6 x\n");
  writeFolderDataSet("BAD", abc, ".ARI");
  writeDriveFile("run8/ABC.ARI", high.rawChannelFileText());
  writeDriveFile("run8/ABC.se", high.companionFileText());
  const std::string again = driveRoot() + "/run8/../run7/aBc.ari";  // run7 by another path

  RunResult result = run(
      "",
      {.args = {inFolder("abc.ari"), inFolder("abc.ari"), inFolder("def.ari"), inFolder("ABC.ARI"),
                driveRoot() + "/run8/ABC.ARI", again, inFolder("bad.ari"), inFolder("BAD.ARI")}});

  auto twin = [&](const std::string& later, const std::string& first) {
    return "ari2xls: " + later + ": not converted: its table would be the one of " + first +
           " (the names differ only in letter case)\n";
  };
  EXPECT_EQ(result.err, twin(inFolder("ABC.ARI"), inFolder("abc.ari")) +
                            twin(again, inFolder("abc.ari")) + "ari2xls: " + inFolder("bad.ari") +
                            ": a value is not a number (error 59)\n" +
                            twin(inFolder("BAD.ARI"), inFolder("bad.ari")) +
                            "ari2xls: 4 data sets converted, 4 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  // The same name twice is the same data set, converted again.
  EXPECT_EQ(readFolderFile("abcari.xls"), abc.expectedTableFile());
  EXPECT_EQ(readFolderFile("defari.xls"), nulls.expectedTableFile());
  EXPECT_EQ(readFile(driveRoot() + "/run8/ABCari.xls"), high.expectedTableFile())
      << "another folder";
  for (const char* table : {"ABCari.xls", "aBcari.xls", "badari.xls", "BADari.xls"}) {
    EXPECT_EQ(readFolderFile(table), std::nullopt) << table;
  }
}

// A batch reads what the lab has; a missing companion file is reported before the data set
// starts and never created empty, as the dialogue's open would create it.
TEST_F(BatchTest, AMissingCompanionFileIsAFailureAndNothingIsCreated) {
  const DataSet abc = workedExampleDataSet();
  writeFolderFile("nose.ari", abc.rawChannelFileText());
  writeFolderFile("dangle.ari", abc.rawChannelFileText());
  ASSERT_EQ(symlink("../kept/dangle.se", inFolder("dangle.se").c_str()), 0);
  std::filesystem::create_directory(driveRoot() + "/kept");
  writeFolderFile("up.ari", abc.rawChannelFileText());
  writeFolderFile("UP.SE", abc.companionFileText());  // found in another letter case
  const auto before = snapshotDrive();

  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--new"}}) {
    SCOPED_TRACE(options.empty() ? "plain" : "--new");
    RunResult result = runBatch({"nose.ari", "gone.ari", "dangle.ari", "up.ari"}, options);

    auto missing = [&](const std::string& operand, const std::string& companion) {
      return "ari2xls: " + inFolder(operand) + ": " + inFolder(companion) + ": " +
             std::strerror(ENOENT) + " (error 29)\n";
    };
    EXPECT_EQ(result.err,
              missing("nose.ari", "nose.se") + "ari2xls: " + inFolder("gone.ari") + ": " +
                  std::strerror(ENOENT) + " (error 29)\n" + missing("dangle.ari", "dangle.se") +
                  (options.empty()
                       ? "ari2xls: 1 data set converted, 3 failed, 0 up to date, 0 skipped\n"
                       : "ari2xls: 0 data sets converted, 3 failed, 1 up to date, 0 skipped\n"));
    EXPECT_EQ(describeEnd(result), "exit 1");
    auto after = snapshotDrive();
    after.erase("run7/upari.xls");
    EXPECT_EQ(after, before) << "nothing created but up's table";
  }
  EXPECT_EQ(readFolderFile("upari.xls"), abc.expectedTableFile());
}

TEST_F(BatchTest, TablesAreTheDialoguesAndAFailureNeverReachesTheNextDataSet) {
  // In the dialogue def's null values would keep the header words abc left behind; in a batch
  // every data set starts as the program starts. The tables are the same either way.
  const DataSet abc = workedExampleDataSet(), def = nullValuesDataSet();
  writeDataSet("abc", abc);
  writeDataSet("def", def);
  ASSERT_EQ(describeEnd(run("abc\n1\ndef\n0\n")), "exit 0");
  writeFolderDataSet("abc", abc);
  writeFolderDataSet("def", def);
  // The broken data set fails in the middle of its raw channel file's values and on its
  // companion file's open.
  writeFolderFile("bad.ari", "1 2 3 4\n5 6 x\n");
  writeFolderFile("bad.se", abc.companionFileText());
  writeFolderFile("bad2.ari", abc.rawChannelFileText());
  std::filesystem::create_directory(inFolder("bad2.se"));

  RunResult result = runBatch({"bad.ari", "abc.ari", "bad2.ari", "def.ari"});

  EXPECT_EQ(result.err, "ari2xls: " + inFolder("bad.ari") +
                            ": a value is not a number (error 59)\n"
                            "ari2xls: " +
                            inFolder("bad2.ari") + ": " + inFolder("bad2.se") + ": " +
                            std::strerror(EACCES) +
                            " (error 9)\n"
                            "ari2xls: 2 data sets converted, 2 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readFolderFile("abcari.xls"), readMapFile("abcari.xls"));
  EXPECT_EQ(readFolderFile("defari.xls"), readMapFile("defari.xls"));
}

TEST_F(BatchTest, EveryDataSetConvertedIsStatusZeroAndVerboseNamesEachTable) {
  writeFolderDataSet("abc", workedExampleDataSet());
  writeFolderDataSet("def", nullValuesDataSet());

  RunResult result = runBatch({"abc.ari", "def.ari"}, {"--verbose"});

  EXPECT_EQ(result.out, inFolder("abcari.xls") + "\n" + inFolder("defari.xls") + "\n");
  EXPECT_EQ(result.err, "ari2xls: 2 data sets converted, 0 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 0");

  // An operand without a directory is in the working directory; -v is the short form.
  writeDriveFile("data/map/ghi.ari", highValuesDataSet().rawChannelFileText());
  writeDriveFile("data/map/ghi.se", highValuesDataSet().companionFileText());
  ChildProcess child(converterCommand({"-v", "ghi.ari"}), environment({}), mapDir());
  child.closeInput();
  RunResult relative = child.finish();
  // The current folder as the platform writes it.
  EXPECT_EQ(relative.out, launchedOnWindows() ? ".\\ghiari.xls\n" : "./ghiari.xls\n");
  EXPECT_EQ(relative.err, "ari2xls: 1 data set converted, 0 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(readMapFile("ghiari.xls"), highValuesDataSet().expectedTableFile());
}

TEST_F(BatchTest, NewConvertsOnlyWhatIsMissingOrOlderThanItsFiles) {
  const DataSet abc = workedExampleDataSet();
  for (const char* base : {"abc", "def", "ghi", "jkl"}) writeFolderDataSet(base, abc);
  ASSERT_EQ(describeEnd(runBatch({"abc.ari", "def.ari", "ghi.ari"})), "exit 0");
  for (const char* name : {"abc.ari", "abc.se", "def.ari", "def.se", "ghi.ari", "ghi.se"})
    setTime(name, 1000000);
  setTime("abcari.xls", 1000000);  // as new as its files: up to date
  setTime("defari.xls", 999999);   // older than both
  setTime("ghiari.xls", 1000000);
  setTime("ghi.se", 1000001);  // the companion file changed
  // jkl has no table yet.

  RunResult result = runBatch({"abc.ari", "def.ari", "ghi.ari", "jkl.ari"}, {"--new", "--verbose"});

  EXPECT_EQ(result.out, inFolder("defari.xls") + "\n" + inFolder("ghiari.xls") + "\n" +
                            inFolder("jklari.xls") + "\n");
  EXPECT_EQ(result.err, "ari2xls: 3 data sets converted, 0 failed, 1 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(timeOf("abcari.xls"), 1000000) << "an up-to-date table is not rewritten";
  EXPECT_EQ(readFolderFile("jklari.xls"), abc.expectedTableFile());

  RunResult again = runBatch({"abc.ari", "def.ari", "ghi.ari", "jkl.ari"}, {"--new"});
  EXPECT_EQ(again.err, "ari2xls: 0 data sets converted, 0 failed, 4 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(again), "exit 0");
}

// A data set --new leaves as it was is up to date, not skipped: skipped are the operands that name
// no data set, and only they (with the failures) make the batch fail.
TEST_F(BatchTest, UpToDateIsCountedApartFromSkipped) {
  const DataSet abc = workedExampleDataSet();
  for (const char* base : {"abc", "def", "ghi"}) writeFolderDataSet(base, abc);
  ASSERT_EQ(describeEnd(runBatch({"abc.ari", "def.ari"})), "exit 0");
  for (const char* name : {"abc.ari", "abc.se", "def.ari", "def.se"}) setTime(name, 1000000);

  RunResult result =
      runBatch({"abc.ari", "ghi.ari", "notes.txt", "def.ari", "gone.ari"}, {"--new"});

  EXPECT_EQ(result.err, "ari2xls: " + inFolder("notes.txt") + ": skipped: not a .ari file\n" +
                            "ari2xls: " + inFolder("gone.ari") + ": " + std::strerror(ENOENT) +
                            " (error 29)\n"
                            "ari2xls: 1 data set converted, 1 failed, 2 up to date, 1 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");

  RunResult upToDate = runBatch({"abc.ari", "def.ari", "ghi.ari"}, {"--new"});
  EXPECT_EQ(upToDate.err, "ari2xls: 0 data sets converted, 0 failed, 3 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(upToDate), "exit 0");
}

// A table that a failed write left behind holds part of a table, or nothing, and is as new as a
// good one: it is given an old time, so that --new converts it again, whether the batch created
// it or was rewriting an older one. A table the batch never began to write keeps its time.
TEST_F(BatchTest, NewConvertsAgainEveryTableAFailedWriteLeftBehind) {
  if (launchedOnWindows())
    GTEST_SKIP() << "under prlimit's file-size limit Wine itself fails before the Windows "
                    "program writes a table (nothing on stderr): "
                    "NewConvertsAgainEveryTableAFullDiskLeftBehind cuts the writes there";
  const DataSet abc = workedExampleDataSet();
  std::vector<std::string> names;
  for (int i = 10; i < 30; ++i) {
    std::string base = "s" + std::to_string(i);
    writeFolderDataSet(base, abc);
    names.push_back(base + ".ari");
  }
  writeFolderFile("s10ari.xls", abc.expectedTableFile());
  setTime("s10ari.xls", 1000000);  // from an earlier run, older than its files
  writeFolderDataSet("held", abc);
  writeFolderFile("heldari.xls", "old");
  setTime("heldari.xls", 1000000);
  names.push_back("held.ari");
  int fd = holdWriteLock(inFolder("heldari.xls"));
  ASSERT_GE(fd, 0);

  std::vector<std::string> args = {"--new"};
  for (const std::string& name : names) args.push_back(inFolder(name));
  RunResult full = run("", {.args = args, .limits = {"--fsize=1000"}});
  close(fd);

  std::string expected;
  for (int i = 10; i < 30; ++i) {
    std::string base = "s" + std::to_string(i);
    expected += "ari2xls: " + inFolder(base + ".ari") + ": " + inFolder(base + "ari.xls") + ": " +
                std::strerror(EFBIG) + " (error 38)\n";
  }
  ASSERT_TRUE(full.err.starts_with(expected)) << full.err;
  EXPECT_TRUE(
      full.err.ends_with("ari2xls: 0 data sets converted, 21 failed, 0 up to date, 0 skipped\n"))
      << full.err;
  EXPECT_EQ(readFolderFile("s10ari.xls"), abc.expectedTableFile().substr(0, 1000));
  for (int i = 10; i < 30; ++i) {
    std::string base = "s" + std::to_string(i);
    EXPECT_LT(timeOf(base + "ari.xls"), timeOf(base + ".ari")) << base;
  }
  EXPECT_EQ(timeOf("heldari.xls"), 1000000) << "a table never opened for writing keeps its time";

  RunResult again = run("", {.args = args});

  EXPECT_EQ(again.err, "ari2xls: 21 data sets converted, 0 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(again), "exit 0");
  for (int i = 10; i < 30; ++i) {
    EXPECT_EQ(readFolderFile("s" + std::to_string(i) + "ari.xls"), abc.expectedTableFile()) << i;
  }
}

// A full disk cuts a table's writing short as a file-size limit does, for a Windows program under
// Wine as well, on which no such limit can be set: the tables begun are older than their files,
// and --new converts them again once there is room.
TEST_F(BatchTest, NewConvertsAgainEveryTableAFullDiskLeftBehind) {
  SmallTmpfs disk(folder(), "64k");
  if (disk.unavailable()) GTEST_SKIP() << *disk.unavailable();
  const DataSet abc = workedExampleDataSet();
  std::vector<std::string> args = {"--new"};
  for (int i = 10; i < 14; ++i) {
    std::string base = "s" + std::to_string(i);
    writeFolderDataSet(base, abc);
    args.push_back(inFolder(base + ".ari"));
  }
  ASSERT_TRUE(disk.fill("filler"));

  RunResult full = run("", {.args = args});

  EXPECT_TRUE(
      full.err.ends_with("ari2xls: 0 data sets converted, 4 failed, 0 up to date, 0 skipped\n"))
      << full.err;
  EXPECT_EQ(describeEnd(full), "exit 1");
  for (int i = 10; i < 14; ++i) {
    std::string base = "s" + std::to_string(i);
    ASSERT_TRUE(readFolderFile(base + "ari.xls")) << base << ": the table was begun";
    EXPECT_LT(timeOf(base + "ari.xls"), timeOf(base + ".ari")) << base;
    EXPECT_LT(timeOf(base + "ari.xls"), timeOf(base + ".se")) << base;
  }

  ASSERT_EQ(unlink(inFolder("filler").c_str()), 0);
  RunResult again = run("", {.args = args});

  EXPECT_EQ(again.err, "ari2xls: 4 data sets converted, 0 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(again), "exit 0");
  for (int i = 10; i < 14; ++i) {
    EXPECT_EQ(readFolderFile("s" + std::to_string(i) + "ari.xls"), abc.expectedTableFile()) << i;
  }
}

TEST_F(BatchTest, ATableThatCannotBeMarkedOutOfDateIsSaid) {
  // Only a table's owner may set its time: the unprivileged user writes a table it does not own.
  if (launchedOnWindows())
    GTEST_SKIP() << "prlimit's resource limits and their signals are POSIX's: under Wine the "
                    "file-size limit ends the Windows program by SIGXFSZ (signal 25)";
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;
  writeFolderDataSet("abc", workedExampleDataSet());
  writeFolderFile("abcari.xls", "old");
  chmod(inFolder("abcari.xls").c_str(), 0666);
  chmod(folder().c_str(), 0777);

  RunResult result =
      run("", {.args = {inFolder("abc.ari")}, .unprivileged = true, .limits = {"--fsize=1000"}});

  EXPECT_EQ(result.err,
            "ari2xls: " + inFolder("abc.ari") + ": " + inFolder("abcari.xls") + ": " +
                std::strerror(EFBIG) + " (error 38)\nari2xls: " + inFolder("abc.ari") + ": " +
                inFolder("abcari.xls") +
                ": cannot be marked out of date for --new: " + std::strerror(EPERM) +
                "\nari2xls: 0 data sets converted, 1 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
}

TEST_F(BatchTest, ProgressBarOnATerminalOnlyAndErasedAtTheEnd) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console: Wine draws its console there with "
                    "escape sequences of its own";
  for (const char* base : {"abc", "def", "ghi"}) writeFolderDataSet(base, workedExampleDataSet());
  std::vector<std::string> argv =
      converterCommand({inFolder("abc.ari"), inFolder("def.ari"), inFolder("ghi.ari")});

  TerminalSession session(argv, environment({}), workingDirectory());
  RunResult onTerminal = session.finish();
  EXPECT_EQ(describeEnd(onTerminal), "exit 0");
  const std::string& screen = onTerminal.out;
  EXPECT_TRUE(screen.starts_with("\r[")) << ::testing::PrintToString(screen);
  EXPECT_NE(screen.find(" 0/3  "), std::string::npos) << ::testing::PrintToString(screen);
  EXPECT_NE(screen.find(" 3/3  "), std::string::npos) << ::testing::PrintToString(screen);
  EXPECT_TRUE(screen.ends_with(
      "\r\x1b[Kari2xls: 3 data sets converted, 0 failed, 0 up to date, 0 skipped\r\n"))
      << ::testing::PrintToString(screen);

  ChildProcess piped(argv, environment({}), workingDirectory());
  piped.closeInput();
  RunResult inPipe = piped.finish();
  EXPECT_EQ(inPipe.err, "ari2xls: 3 data sets converted, 0 failed, 0 up to date, 0 skipped\n");

  // One data set has nothing to show progress of.
  TerminalSession single(converterCommand({inFolder("abc.ari")}), environment({}),
                         workingDirectory());
  EXPECT_EQ(single.finish().out,
            "ari2xls: 1 data set converted, 0 failed, 0 up to date, 0 skipped\r\n");
}

TEST_F(BatchTest, CtrlCOnTheTerminalEndsTheBatchAndErasesTheBar) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console: Wine draws its console there with "
                    "escape sequences of its own";
  std::vector<std::string> argv = converterCommand();
  for (int i = 0; i < 2000; ++i) {
    std::string base = "s" + std::to_string(10000 + i);
    writeFolderDataSet(base, workedExampleDataSet());
    argv.push_back(inFolder(base + ".ari"));
  }
  TerminalSession session(argv, environment({}), workingDirectory());
  ASSERT_TRUE(session.waitForScreen("/2000  ", 5s)) << ::testing::PrintToString(session.screen());
  session.type("\x03");
  RunResult result = session.finish();

  EXPECT_EQ(describeEnd(result), "signal 2");
  EXPECT_TRUE(result.out.ends_with("\r\x1b[K")) << ::testing::PrintToString(result.out);
  EXPECT_EQ(result.out.find("converted"), std::string::npos) << "no summary after a signal";
}

TEST_F(BatchTest, NamesInTheHostCharacterSetMustConvertBothWays) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a Windows program gets its arguments as characters, never as the host's bytes";
  locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "locale C.UTF-8 is not installed";
  freelocale(utf8);
  const DataSet abc = workedExampleDataSet();
  const std::string data = "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf";  // データ, 6 bytes in cp932
  writeFolderDataSet(data, abc);
  writeFolderDataSet("caf\xc3\xa9", abc);  // é has no code page 932 form
  writeFolderDataSet("\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf\xe3\x83\x87", abc);  // 8 bytes: fine

  std::vector<std::string> args = {inFolder(data + ".ari"), inFolder("caf\xc3\xa9.ari")};
  RunResult result = run("", {.args = args, .locale = {"LC_ALL=C.UTF-8"}});

  EXPECT_EQ(result.err, "ari2xls: " + inFolder("caf\xc3\xa9.ari") +
                            ": skipped: the base name does not convert to code page 932\n"
                            "ari2xls: 1 data set converted, 0 failed, 0 up to date, 1 skipped\n");
  EXPECT_EQ(readFolderFile(data + "ari.xls"), abc.expectedTableFile());
}

TEST_F(BatchTest, ASignalEndsTheBatchWithEveryTableWhole) {
  const DataSet set = workedExampleDataSet();
  std::vector<std::string> argv = converterCommand();
  for (int i = 0; i < 2000; ++i) {
    std::string base = "s" + std::to_string(10000 + i);
    writeFolderDataSet(base, set);
    if (!launchedOnWindows()) argv.push_back(inFolder(base + ".ari"));
  }
  // A Windows command line holds at most 32,767 characters, far fewer than 2,000 paths take (a
  // longer one starts no program at all); there the program expands a wildcard itself.
  if (launchedOnWindows()) argv.push_back(inFolder("*.ari"));
  ChildProcess child(argv, environment({}), workingDirectory());
  child.closeInput();
  // Once the first table is there the batch is under way.
  for (int wait = 0; wait < 1000 && !readFolderFile("s10000ari.xls"); ++wait) {
    ASSERT_TRUE(child.stillRunningAfter(5ms)) << child.errSoFar();
  }
  const int signalNumber = runEndingSignals().front();
  child.sendSignal(signalNumber);
  RunResult result = child.finish();

  EXPECT_EQ(describeEnd(result), endBySignal(signalNumber));
  EXPECT_EQ(result.err.find("converted"), std::string::npos) << "no summary after a signal";
  int tables = 0;
  for (int i = 0; i < 2000; ++i) {
    std::optional<std::string> table = readFolderFile("s" + std::to_string(10000 + i) + "ari.xls");
    if (!table) continue;
    ++tables;
    EXPECT_EQ(*table, set.expectedTableFile()) << i;
  }
  EXPECT_GE(tables, 1);
  EXPECT_LT(tables, 2000) << "the signal came too late to end the batch";
}

TEST_F(BatchTest, VerboseLinesThatCannotBeWrittenMakeTheBatchFail) {
  writeFolderDataSet("abc", workedExampleDataSet());
  ChildProcess child(withRedirection(">/dev/full", converterCommand({"-v", inFolder("abc.ari")})),
                     environment({}), workingDirectory());
  child.closeInput();
  RunResult result = child.finish();

  EXPECT_EQ(result.err,
            "ari2xls: 1 data set converted, 0 failed, 0 up to date, 0 skipped\n"
            "ari2xls: write error: " +
                diskFullWords() + "\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readFolderFile("abcari.xls"), workedExampleDataSet().expectedTableFile());
}

TEST_F(BatchTest, AnUnreadableRawChannelFileIsThatDataSetsFailureOnly) {
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;
  writeFolderDataSet("abc", workedExampleDataSet());
  writeFolderDataSet("def", workedExampleDataSet());
  chmod(inFolder("abc.ari").c_str(), 0);
  // The unprivileged user must be able to create the tables.
  chmod(folder().c_str(), 0777);

  RunResult result =
      run("", {.args = {inFolder("abc.ari"), inFolder("def.ari")}, .unprivileged = true});

  EXPECT_EQ(result.err, "ari2xls: " + inFolder("abc.ari") + ": " + std::strerror(EACCES) +
                            " (error 9)\n"
                            "ari2xls: 1 data set converted, 1 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readFolderFile("abcari.xls"), std::nullopt);
  EXPECT_EQ(readFolderFile("defari.xls"), workedExampleDataSet().expectedTableFile());
}

TEST_F(BatchTest, ATableAnotherProgramHoldsFailsWithTheSystemsDescription) {
  writeFolderDataSet("abc", workedExampleDataSet());
  writeFolderDataSet("def", workedExampleDataSet());
  writeFolderFile("abcari.xls", "old");
  // On POSIX systems the other program holds a write lock; on Windows it has the file open with a
  // share mode that lets others read it but not write it.
  int fd = -1;
  std::unique_ptr<ChildProcess> holder;
  std::vector<std::string> descriptions;
  if (launchedOnWindows()) {
    holder = holdWithShareMode(inFolder("abcari.xls"), {"read"});
    ASSERT_TRUE(holder);
    descriptions = {"Sharing violation",
                    "The process cannot access the file because it is being used by another "
                    "process."};
  } else {
    fd = holdWriteLock(inFolder("abcari.xls"));
    ASSERT_GE(fd, 0);
    descriptions = {std::strerror(EAGAIN), std::strerror(EACCES)};
  }

  RunResult result = runBatch({"abc.ari", "def.ari"});
  if (fd >= 0) close(fd);
  if (holder) holder->closeInput();

  const std::string start =
      "ari2xls: " + inFolder("abc.ari") + ": " + inFolder("abcari.xls") + ": ";
  const std::string summary =
      " (error 30)\nari2xls: 1 data set converted, 1 failed, 0 up to date, 0 skipped\n";
  EXPECT_TRUE(std::any_of(descriptions.begin(), descriptions.end(), [&](const std::string& d) {
    return result.err == start + d + summary;
  })) << result.err;
  EXPECT_EQ(describeEnd(result), "exit 1");
  if (holder) {
    EXPECT_EQ(describeEnd(holder->finish(kRunTimeout)), "exit 0");
  }
  EXPECT_EQ(readFolderFile("abcari.xls"), "old");
  EXPECT_EQ(readFolderFile("defari.xls"), workedExampleDataSet().expectedTableFile());
}

// Where the shell leaves wildcards to the program (Windows), the batch expands an operand's last
// name itself, in the order of the names with letter case folded, and takes '\\' and '/' alike
// between folders. What matches nothing stays the operand it was.
TEST_F(BatchTest, WildcardOperandsAreExpandedByTheProgramWhereTheShellDoesNot) {
  if (!launchedOnWindows()) {
    GTEST_SKIP() << "a POSIX shell expands the wildcards itself, and '\\' is a character of a "
                    "name there";
  }
  const DataSet good = workedExampleDataSet();
  writeFolderDataSet("abc", good);
  writeFolderDataSet("def", nullValuesDataSet());
  for (const char* base : {"bad", "Cad"}) {
    writeFolderFile(std::string(base) + ".ari", "1 2 3 4\n5 6 x\n");
    writeFolderFile(std::string(base) + ".se", good.companionFileText());
  }
  writeFolderFile("abc.ari.bak", good.rawChannelFileText());
  writeFolderFile("notes.txt", "");

  ChildProcess child(
      converterCommand({"run7\\*.ari", "run7/?ef.ari", "run7\\zz*.ari", "run7\\abc.ari"}),
      environment({}), driveRoot());
  child.closeInput();
  RunResult result = child.finish();

  auto failed = [](const std::string& base) {
    return "ari2xls: run7\\" + base + ".ari: a value is not a number (error 59)\n";
  };
  EXPECT_EQ(result.err, failed("bad") + failed("Cad") +
                            "ari2xls: run7\\zz*.ari: skipped: the base name holds a character "
                            "file names may not hold\n"
                            "ari2xls: 4 data sets converted, 2 failed, 0 up to date, 1 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(readFolderFile("abcari.xls"), good.expectedTableFile());
  EXPECT_EQ(readFolderFile("defari.xls"), nullValuesDataSet().expectedTableFile());
}

// A wildcard that matched nothing reaches the batch as the name it is, on every platform: no
// data set can be named so.
TEST_F(BatchTest, AWildcardThatMatchesNothingIsSkippedAsTheNameItIs) {
  writeFolderDataSet("abc", workedExampleDataSet());

  RunResult result = runBatch({"zz*.ari", "zz?.se"});

  EXPECT_EQ(result.err, "ari2xls: " + inFolder("zz*.ari") +
                            ": skipped: the base name holds a character file names may not hold\n"
                            "ari2xls: " +
                            inFolder("zz?.se") +
                            ": skipped: not a .ari file\n"
                            "ari2xls: 0 data sets converted, 0 failed, 0 up to date, 2 skipped\n");
  EXPECT_EQ(describeEnd(result), "exit 1");
}

}  // namespace
}  // namespace e2e
