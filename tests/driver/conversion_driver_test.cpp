/*
 * Runs the whole dialogue of runProgram over typed lines, with a fake console and an in-memory
 * file system. A run ends in a ConsoleClosed exception that carries the exit status, after which
 * the tests look at the console's lines and boxes and at the files left behind. One cycle takes a
 * base name, reads the raw file, the companion file and the raw file again, writes the table and
 * asks whether to go on. The later tests cover refused names, exhausted memory and a listener that
 * is told of written tables.
 */
#include "driver/conversion_driver.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "driver/program.h"
#include "driver/table_file_listener.h"
#include "recordio/unit_table.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::ConsoleClosed;
using testing::FakeConsole;
using testing::MemoryFileSystem;

const std::string kDir = "d:\\data\\map\\";

// 132 values: four header words, then channel i of the first series is 100 + i and of the
// second 300 + 2i.
std::string rawChannelFile(const std::string& header = "1 2 3 4") {
  std::string text = header + "\n";
  for (int series = 1; series <= 2; ++series) {
    for (int i = 1; i <= 64; ++i) {
      text += std::to_string(series == 1 ? 100 + i : 300 + 2 * i);
      text += i % 8 == 0 ? "\n" : " ";
    }
  }
  return text;
}

class ConversionDriverTest : public ::testing::Test {
 protected:
  // Runs the program over the typed lines; returns the run's status.
  int run(std::vector<std::string> typed) {
    // The console is new for each run while files stays, so a test can run several times over the
    // same files and find just the latest run's output here.
    console = std::make_unique<FakeConsole>(std::move(typed));
    UnitTable units(files, *console);
    try {
      runProgram(*console, units, listener);
    } catch (const ConsoleClosed& closed) {
      // units is still alive here, so the closing was done by the program and not by the table's
      // destructor.
      EXPECT_EQ(files.openCount, 0) << "every unit is closed at the end";
      return closed.status;
    }
    // A plain return from runProgram counts as a failure, since a run has to end through the
    // console.
    ADD_FAILURE() << "the run did not end";
    return -1;
  }
  std::string diagnostic() const {
    for (const std::string& box : console->boxes) {
      std::size_t at = box.find("kovan: severe");
      // Cuts the message out of the box, up to its line end. Without a CR LF the count is huge and
      // substr stops at the end of the text.
      if (at != std::string::npos) return box.substr(at, box.find("\r\n", at) - at);
    }
    return "";
  }

  MemoryFileSystem files;
  std::unique_ptr<FakeConsole> console;
  // Null means that a run has no listener; a test sets it before calling run.
  TableFileListener* listener = nullptr;
};

/// Records what it is told, checking that the table file is complete by then; fails for the
/// data sets named in `failFor`.
struct RecordingListener : TableFileListener {
  explicit RecordingListener(MemoryFileSystem& files) : files(files) {}
  void tableFileWritten(const WrittenTable& table) override {
    // The name comes padded, and only the trimmed form is a key in files.
    std::string tableName(trimBlanksAndNuls(table.names.tableFileName.view()));
    told.push_back(tableName);
    EXPECT_EQ(files.files[tableName].bytes.size(), 2055u) << "the table is written first";
    EXPECT_EQ(files.openCount, 0) << "no data file is open";
    minimum = table.minimum;
    h5 = table.header.h5;
    firstCell = table.reduced.at(1, 2);
    // Thrown after the values are recorded, so a table whose output fails is still counted in
    // told. While failFor is empty no table name matches it.
    if (tableName == failFor) throw DataSetOutputFailure{"cannot write beside " + tableName, 28};
  }
  MemoryFileSystem& files;
  std::string failFor;
  std::vector<std::string> told;
  float minimum = 0, firstCell = 0;
  int16_t h5 = 0;
};

TEST_F(ConversionDriverTest, HeaderWordsComeFromBothFiles) {
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  files.files[kDir + "abc.se"].bytes = "   11   22   33   44\r\n";
  EXPECT_EQ(run({"abc", "0"}), 0);
  ASSERT_EQ(console->lines.size(), 11u);
  // The companion file's 11, 33 and 44 are overwritten by the second reading of the raw file. Its
  // 22 stays because the raw file's header line has no value for that word.
  EXPECT_EQ(console->lines[8], "      1     22      2      3");
  EXPECT_EQ(files.files[kDir + "abcari.xls"].bytes.size(), 2055u);
}

TEST_F(ConversionDriverTest, NullFirstValueKeepsTheCompanionWord) {
  // The leading comma is a null value, which leaves its word as the companion file set it, at 11.
  files.files[kDir + "abc.ari"].bytes = rawChannelFile(", 2 3 4");
  files.files[kDir + "abc.se"].bytes = "   11   22   33   44";
  EXPECT_EQ(run({"abc", "0"}), 0);
  EXPECT_EQ(console->lines[8], "     11     22      2      3");
}

TEST_F(ConversionDriverTest, SecondCycleClearsChannelsButKeepsHeaderWords) {
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  files.files[kDir + "abc.se"].bytes = "   11   22   33   44";
  // def leaves H1 and the first channel of the first series unchanged through null values.
  std::string def = rawChannelFile(", 7 8 9");
  // Turns channel 1 into a null value, so the table shows what the channel held before the
  // reading.
  def.replace(def.find("101 "), 4, ", ");
  files.files[kDir + "def.ari"].bytes = def;
  // Five blanks still make a record, so the reading succeeds and stores zeros.
  files.files[kDir + "def.se"].bytes = "     ";
  EXPECT_EQ(run({"abc", "1", "def", "0"}), 0);
  ASSERT_EQ(console->lines.size(), 18u) << "the banner is written once";
  // The same line as index 8 of the first cycle. A cycle writes 7 lines after the 4 that are
  // written once, so it is now at 8 + 7 = 15.
  EXPECT_EQ(console->lines[15], "      0      0      7      8");
  // Channel 1 of def's first series is 0.0, not abc's 101: the minimum is 0.
  const std::string& table = files.files[kDir + "defari.xls"].bytes;
  // The first field follows the 5 bytes of the block number line, and the second starts 11 bytes
  // later with 102 - 0.
  EXPECT_EQ(table.substr(5, 11), "         0\t");
  EXPECT_EQ(table.substr(16, 11), "       102\t");
}

TEST_F(ConversionDriverTest, EveryCycleStartsADataSetBeforeItsFirstOpen) {
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  files.files[kDir + "abc.se"].bytes = "1";
  // The third name has no raw file, so that cycle fails at its first open and the run ends with
  // status 1.
  EXPECT_EQ(run({"abc", "1", "abc", "1", "nope"}), 1);
  const std::string dataSet = MemoryFileSystem::kDataSetStart;
  // The raw file stands here twice because it is opened again after the companion file.
  const std::vector<std::string> cycle = {dataSet, kDir + "abc.ari", kDir + "abc.se",
                                          kDir + "abc.ari", kDir + "abcari.xls"};
  std::vector<std::string> expected = cycle;
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  expected.push_back(dataSet);
  expected.push_back(kDir + "nope.ari");
  EXPECT_EQ(files.events, expected);
}

TEST_F(ConversionDriverTest, AnswersGoOnOrEnd) {
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  files.files[kDir + "abc.se"].bytes = "1";
  // An integer other than zero goes on, negative ones included. Zero, an empty line and blanks end
  // the run, and text that is no integer is an error.
  for (const char* goOn : {"1", "2", "-1", "100"}) {
    EXPECT_EQ(run({"abc", goOn, "abc", "0"}), 0) << goOn;
    EXPECT_EQ(console->lines.size(), 18u) << goOn;
  }
  for (const char* end : {"0", "", "   "}) {
    EXPECT_EQ(run({"abc", end}), 0) << end;
    EXPECT_EQ(console->lines.size(), 11u) << end;
  }
  EXPECT_EQ(run({"abc", "y"}), 1);
  EXPECT_EQ(diagnostic(), "kovan: severe (64): input conversion error, unit -3, file CONIN$");
}

TEST_F(ConversionDriverTest, BaseNameWithASeparatorIsRefusedBeforeAnyFileIsTouched) {
  // Unquoted, a slash would end the name; quoted it reaches the field.
  for (auto [typed, name] : {std::pair{"..\\x", "..\\x"}, {"'a/b'", "a/b"}}) {
    EXPECT_EQ(run({typed}), 1);
    EXPECT_EQ(diagnostic(), "kovan: severe (43): file name specification error, unit 8, file " +
                                kDir + name + ".ari");
    // Checks the whole map, since a missing file can come into being just by being opened.
    EXPECT_TRUE(files.files.empty());
  }
}

TEST_F(ConversionDriverTest, BaseNameWithANulByteIsRefusedAndShownUpToIt) {
  // The host would see all three names end at the NUL: abc.ari would be read and written over.
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  files.files[kDir + "abc.se"].bytes = "1";
  const auto before = files.files;
  // Built by count, because a literal "\0" would end at its first byte and give an empty string.
  const std::string nul(1, '\0');
  for (auto [typed, shown] : {std::pair{"'abc.ari" + nul + "'", "abc.ari"},
                              {"'ab" + nul + "/x'", "ab"},
                              {",", ""}}) {  // the first cycle's null value: 12 NUL bytes
    // The "0" is there to end the run normally should the name be accepted, which the status would
    // then show.
    EXPECT_EQ(run({typed, "0"}), 1) << typed;
    EXPECT_EQ(diagnostic(),
              "kovan: severe (43): file name specification error, unit 8, file " + kDir + shown);
    // No file was added, neither an empty companion file nor a table.
    EXPECT_EQ(files.files.size(), before.size());
    EXPECT_EQ(files.files[kDir + "abc.ari"].bytes, rawChannelFile());
  }
}

TEST_F(ConversionDriverTest, DoubleByteCharacterEndingInBackslashByteIsNoSeparator) {
  // The second byte has the code of a backslash. A search byte by byte would take it for a
  // separator and refuse the name, as it does "..\\x".
  const std::string so = "\x83\x5c";  // ソ
  files.files[kDir + so + ".ari"].bytes = rawChannelFile();
  files.files[kDir + so + ".se"].bytes = "1";
  EXPECT_EQ(run({so, "0"}), 0) << diagnostic();
  EXPECT_EQ(files.files[kDir + so + "ari.xls"].bytes.size(), 2055u);
}

TEST_F(ConversionDriverTest, MissingCompanionFileIsCreatedEmpty) {
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  // No answer is typed after the name, since the run must end before it asks for one.
  EXPECT_EQ(run({"abc"}), 1);
  EXPECT_EQ(diagnostic(),
            "kovan: severe (24): end-of-file during read, unit 9, file " + kDir + "abc.se");
  EXPECT_EQ(console->lines.size(), 7u) << "both reading lines are written before the failure";
  ASSERT_TRUE(files.files.count(kDir + "abc.se"));
  // Opening created the file, and the reading then found no record in it.
  EXPECT_EQ(files.files[kDir + "abc.se"].bytes, "");
}

// A console that runs out of memory at its `failAt`th output line.
class ExhaustedConsole : public FakeConsole {
 public:
  ExhaustedConsole(std::vector<std::string> typed, int failAt)
      : FakeConsole(std::move(typed)), failAt_(failAt) {}
  uint32_t writeLine(std::string_view line) override {
    // Counts from 1 and throws before the line is recorded, so the failing line is missing from
    // lines.
    if (++count_ == failAt_) throw std::bad_alloc();
    return FakeConsole::writeLine(line);
  }

 private:
  int failAt_;
  int count_ = 0;
};

// A console that cannot hold the typed line for want of memory.
class ExhaustedInputConsole : public FakeConsole {
 public:
  ReadLineStatus readLine(std::string&, uint32_t*) override { throw std::bad_alloc(); }
};

TEST_F(ConversionDriverTest, ATypedLineThatFindsNoMemoryIsErrorTwentyTwo) {
  console = std::make_unique<ExhaustedInputConsole>();
  UnitTable units(files, *console);
  try {
    // Called directly because run would replace the console set up above with an ordinary one.
    runProgram(*console, units);
  } catch (const ConsoleClosed& closed) {
    EXPECT_EQ(closed.status, 1);
  }
  // Memory that runs out while a typed line is read is reported as a record too long, not as error
  // 41 like the output failures in the next test.
  EXPECT_EQ(diagnostic(), "kovan: severe (22): input record too long, unit -3, file CONIN$");
}

TEST_F(ConversionDriverTest, AnAllocationFailureAnywhereIsErrorFortyOne) {
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  files.files[kDir + "abc.se"].bytes = "1";
  // The banner, the name prompt, the reading lines and the table line.
  for (int failAt : {1, 5, 6, 10}) {
    // The vector is spelled out because make_unique cannot deduce a type from a braced list.
    console = std::make_unique<ExhaustedConsole>(std::vector<std::string>{"abc", "0"}, failAt);
    UnitTable units(files, *console);
    try {
      runProgram(*console, units);
    } catch (const ConsoleClosed& closed) {
      EXPECT_EQ(closed.status, 1) << failAt;
    }
    EXPECT_EQ(diagnostic(), "kovan: severe (41): insufficient virtual memory") << failAt;
    EXPECT_EQ(files.openCount, 0) << "every unit is closed at the end";
  }
}

TEST_F(ConversionDriverTest, ListenerIsToldOfEachTableFileWithWhatItHolds) {
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  files.files[kDir + "abc.se"].bytes = "   11   22   33   44";
  RecordingListener recording(files);
  listener = &recording;
  EXPECT_EQ(run({"abc", "1", "abc", "0"}), 0);
  // The second cycle writes the same file again and is reported again.
  EXPECT_EQ(recording.told, (std::vector<std::string>{kDir + "abcari.xls", kDir + "abcari.xls"}));
  // The first series runs from 101 to 164, so the minimum stays at its start of 100.
  EXPECT_EQ(recording.minimum, 100.0f);
  EXPECT_EQ(recording.h5, 22);
  // Channel 1 of the second series is 300 + 2 * 1 = 302 before the minimum is subtracted.
  EXPECT_EQ(recording.firstCell, 302.0f - 100.0f);
  EXPECT_TRUE(console->boxes.empty());
  EXPECT_EQ(console->questions.at(0), "ari2xls|Program Terminated with exit code 0\nExit Window?");
}

TEST_F(ConversionDriverTest, ListenerFailureIsShownAndTheDialogueGoesOnToAFailedEnd) {
  files.files[kDir + "abc.ari"].bytes = rawChannelFile();
  files.files[kDir + "abc.se"].bytes = "1";
  files.files[kDir + "def.ari"].bytes = rawChannelFile();
  files.files[kDir + "def.se"].bytes = "1";
  RecordingListener recording(files);
  recording.failFor = kDir + "abcari.xls";
  listener = &recording;
  // The failure does not stop the dialogue: "1" is still read and def is converted. The status
  // stays 1 although the last data set succeeded and the answer was 0.
  EXPECT_EQ(run({"abc", "1", "def", "0"}), 1);
  EXPECT_EQ(console->boxes, std::vector<std::string>{"ari2xls|cannot write beside " + kDir +
                                                     "abcari.xls: system error 28"});
  EXPECT_EQ(console->lines.size(), 18u) << "the second data set is converted";
  EXPECT_EQ(recording.told.size(), 2u);
  EXPECT_EQ(files.files[kDir + "abcari.xls"].bytes.size(), 2055u) << "the table stays";
  EXPECT_EQ(files.files[kDir + "defari.xls"].bytes.size(), 2055u);
  EXPECT_EQ(console->questions.at(0), "ari2xls|Program Terminated with exit code 1\nExit Window?");
}

}  // namespace
}  // namespace ari2xls
