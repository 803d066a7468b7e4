/*
 * Exercises reading and writing of records through numbered units, with an in-memory file system
 * and a scripted console in place of the real ones. A typical test puts bytes in the file map,
 * connects a unit by name through the unit table, moves records, and compares the bytes or the
 * error raised. On reading, readRecord goes to the next record, and peekByte and skipByte walk it.
 * Writes may be held back, so file content is final only after the close.
 */
#include "recordio/file_unit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"
#include "support/failure_of.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::failureOf;

using testing::FakeConsole;
using testing::MemoryFileSystem;

// The name ends in blanks, while the file map's key and the name in errors do not, so an open
// finds the file only if the blanks are dropped.
constexpr std::string_view kRawName = "d:\\data\\map\\abc.ari              ";
constexpr std::string_view kRawFull = "d:\\data\\map\\abc.ari";

// Reads every record of the unit until the end of the file, as strings.
std::vector<std::string> readAll(FileUnit& unit) {
  std::vector<std::string> records;
  for (;;) {
    try {
      unit.readRecord();
    } catch (const FatalIoError& e) {
      EXPECT_EQ(e.number, kEndOfFile);
      return records;
    }
    std::string record;
    // A peek leaves the byte in place, so skipByte has to advance the loop. The result is an int,
    // which leaves room for an end marker beside the byte values.
    for (int c; (c = unit.peekByte()) != FileUnit::kEndOfRecord; unit.skipByte()) {
      record += static_cast<char>(c);
    }
    records.push_back(record);
  }
}

class FileUnitTest : public ::testing::Test {
 protected:
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units{files, console};
};

struct RecordCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> records;
};

TEST_F(FileUnitTest, SplitsRecordsAtLineEnds) {
  // The split literals near the end keep the letter a out of the hex escape, which would otherwise
  // read on as \x1aa.
  const RecordCase cases[] = {
      {"lf and crlf alike", "a\nb\r\nc", {"a", "b", "c"}},
      {"cr cr lf keeps one cr", "a\r\r\nb\n", {"a\r", "b"}},
      {"cr inside a line is data", "a\rb\n", {"a\rb"}},
      {"empty lines are records", "\n\r\nx\n", {"", "", "x"}},
      {"last line without lf", "x\ny", {"x", "y"}},
      {"trailing cr at end of file is data", "x\r", {"x\r"}},
      {"0x1a line ends the file", "a\n\x1a\nb\n", {"a"}},
      {"0x1a crlf line ends the file", "a\n\x1a\r\nb\n", {"a"}},
      {"0x1a last byte ends the file", "a\n\x1a", {"a"}},
      {"0x1a with other bytes is data",
       "\x1a"
       "a\nb\x1a\n",
       {"\x1a"
        "a",
        "b\x1a"}},
      {"empty file has no record", "", {}},
  };
  // Small chunks make line ends fall across reads: with 2, the first case arrives as a LF, b CR,
  // LF c, so the CR must be judged after a refill. The last value is the largest size_t and sets
  // no practical limit.
  for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(-1)}) {
    for (const RecordCase& c : cases) {
      files.files[std::string(kRawFull)].bytes = c.bytes;
      files.readChunk = chunk;
      units.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld);
      EXPECT_EQ(readAll(units.unit(kRawChannelUnit)), c.records) << c.name << " chunk " << chunk;
      units.closeUnit(kRawChannelUnit);
    }
  }
}

TEST_F(FileUnitTest, LongRecordPassesThroughTheWindow) {
  std::string longLine(200000, 'x');
  files.files[std::string(kRawFull)].bytes = longLine + "\r\nend";
  units.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld);
  FileUnit& unit = units.unit(kRawChannelUnit);
  EXPECT_EQ(readAll(unit), (std::vector<std::string>{longLine, "end"}));
}

TEST_F(FileUnitTest, ReadRecordPassesOverTheRestOfTheCurrentOne) {
  files.files[std::string(kRawFull)].bytes = "abc\ndef\n";
  units.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld);
  FileUnit& unit = units.unit(kRawChannelUnit);
  unit.readRecord();
  EXPECT_EQ(unit.peekByte(), 'a');
  unit.readRecord();
  EXPECT_EQ(unit.peekByte(), 'd');
}

TEST_F(FileUnitTest, OpenRefusalsEndTheRunNamingTheFile) {
  FatalIoError missing =
      failureOf([&] { units.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld); });
  EXPECT_EQ(missing.number, kFileNotFound);
  EXPECT_EQ(missing.unit, kRawChannelUnit);
  EXPECT_EQ(missing.fileName, kRawFull);
  EXPECT_TRUE(files.files.empty()) << "status old creates nothing";
}

TEST_F(FileUnitTest, UnknownCreatesAMissingFileEmpty) {
  std::string name = "d:\\data\\map\\abc.se";
  units.openUnit(kCompanionUnit, name + "              ", OpenStatus::kUnknown);
  FatalIoError e = failureOf([&] { units.unit(kCompanionUnit).readRecord(); });
  EXPECT_EQ(e.number, kEndOfFile);
  EXPECT_EQ(e.unit, kCompanionUnit);
  EXPECT_EQ(e.fileName, name);
  // Stops the test when the file is missing, since the subscript on the next line would itself add
  // an empty entry and hide that.
  ASSERT_TRUE(files.files.count(name));
  EXPECT_EQ(files.files[name].bytes, "");
}

TEST_F(FileUnitTest, FirstRecordWrittenCutsTheOldContent) {
  std::string name = "d:\\data\\map\\abcari.xls";
  // The old 5000 bytes far outlast the 8 new ones, so a missing cut would leave a tail of o. The
  // second record must be appended without cutting again.
  files.files[name].bytes = std::string(5000, 'o');
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  units.unit(kTableUnit).writeRecord("  1");
  units.unit(kTableUnit).writeRecord("x");
  units.closeUnit(kTableUnit);
  EXPECT_EQ(files.files[name].bytes, "  1\r\nx\r\n");
}

TEST_F(FileUnitTest, HeldRecordsGoOutWithTheNextOneAfterTheCut) {
  std::string name = "d:\\data\\map\\abcari.xls";
  files.files[name].bytes = std::string(5000, 'o');
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  FileUnit& unit = units.unit(kTableUnit);
  // The first record is written at once, since the cut must follow it.
  unit.writeRecord("  1", RecordFlush::kWithNext);
  EXPECT_EQ(files.files[name].bytes, "  1\r\n");
  unit.writeRecord("a", RecordFlush::kWithNext);
  unit.writeRecord("b", RecordFlush::kWithNext);
  EXPECT_EQ(files.files[name].bytes, "  1\r\n");
  // Without the flag, c takes the held a and b along in a single write, in their order. After it,
  // d is held again.
  unit.writeRecord("c");
  unit.writeRecord("d", RecordFlush::kWithNext);
  // A record still held when the connection ends is written by the close.
  units.closeUnit(kTableUnit);
  EXPECT_EQ(files.writes, (std::vector<std::string>{"  1\r\n", "a\r\nb\r\nc\r\n", "d\r\n"}));
  EXPECT_EQ(files.files[name].bytes, "  1\r\na\r\nb\r\nc\r\nd\r\n");
}

TEST_F(FileUnitTest, LimitInAHeldRecordFailsTheStatementThatCarriesIt) {
  // "  1" CR LF is bytes 0-4, then "aaaa" 5-10, "bbbb" 11-16, "cccc" 17-22.
  for (std::size_t limit : {5u, 8u, 11u, 16u, 20u}) {
    SCOPED_TRACE(limit);
    MemoryFileSystem limited;
    limited.sizeLimit = limit;
    UnitTable limitedUnits(limited, console);
    std::string name = "d:\\t.xls";
    limitedUnits.openUnit(kTableUnit, name, OpenStatus::kUnknown);
    FileUnit& unit = limitedUnits.unit(kTableUnit);
    unit.writeRecord("  1");
    unit.writeRecord("aaaa", RecordFlush::kWithNext);
    unit.writeRecord("bbbb", RecordFlush::kWithNext);
    // The held records returned without an error, so a failure in one of them surfaces here, even
    // with limit 5, where aaaa is already the one that does not fit.
    FatalIoError e = failureOf([&] { unit.writeRecord("cccc"); });
    EXPECT_EQ(e.number, kWriteError);
    EXPECT_EQ(e.systemError, static_cast<uint32_t>(EFBIG));
    EXPECT_EQ(limited.files[name].bytes,
              std::string("  1\r\naaaa\r\nbbbb\r\ncccc\r\n").substr(0, limit));
    limitedUnits.closeUnit(kTableUnit);
    // The two writes are the first record and the joint one that failed, which is counted as well.
    EXPECT_EQ(limited.writes.size(), 2u) << "nothing held is written again by the close";
  }
}

TEST_F(FileUnitTest, ConnectingWithoutWritingKeepsTheContent) {
  std::string name = "d:\\data\\map\\abcari.xls";
  files.files[name].bytes = "old";
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  // Opening with status unknown cuts nothing; the cut belongs to the first record written, and
  // there is none here.
  units.closeUnit(kTableUnit);
  EXPECT_EQ(files.files[name].bytes, "old");
}

TEST_F(FileUnitTest, WriteProtectedFileIsReadButNotWritten) {
  std::string name = "d:\\data\\map\\abcari.xls";
  files.files[name] = {"old\n", true};
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  FileUnit& unit = units.unit(kTableUnit);
  EXPECT_TRUE(unit.readOnly());
  unit.readRecord();
  EXPECT_EQ(unit.peekByte(), 'o');
  // The open succeeds on a protected file and the refusal comes with the first write, before the
  // cut, so the content survives.
  FatalIoError e = failureOf([&] { unit.writeRecord("  1"); });
  EXPECT_EQ(e.number, kWriteToReadOnly);
  EXPECT_EQ(e.unit, kTableUnit);
  EXPECT_EQ(files.files[name].bytes, "old\n");
}

TEST_F(FileUnitTest, FailedWriteIsErrorThirtyEightWithTheSystemError) {
  std::string name = "d:\\data\\map\\abcari.xls";
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  files.failWrites = 28;
  FatalIoError e = failureOf([&] { units.unit(kTableUnit).writeRecord("  1"); });
  EXPECT_EQ(e.number, kWriteError);
  EXPECT_EQ(e.systemError, 28u);
}

TEST_F(FileUnitTest, ConsoleUnitsConnectOnFirstUse) {
  FakeConsole typed({"abc", "\x1a"});
  UnitTable consoleUnits(files, typed);
  // No openUnit comes first: asking the table for a console unit connects it and gives it its
  // fixed name.
  FileUnit& in = consoleUnits.unit(kConsoleInputUnit);
  EXPECT_EQ(readAll(in), std::vector<std::string>{"abc"});
  EXPECT_EQ(in.fileName(), "CONIN$");
  consoleUnits.unit(kConsoleOutputUnit).writeRecord(" hello");
  EXPECT_EQ(consoleUnits.unit(kConsoleOutputUnit).fileName(), "CONOUT$");
  EXPECT_EQ(typed.lines, std::vector<std::string>{" hello"});
  typed.failWrites = 32;
  FatalIoError e = failureOf([&] { consoleUnits.unit(kConsoleOutputUnit).writeRecord("x"); });
  EXPECT_EQ(e.number, kWriteError);
  EXPECT_EQ(e.unit, kConsoleOutputUnit);
  EXPECT_EQ(e.fileName, "CONOUT$");
}

TEST_F(FileUnitTest, CloseAllUnitsPassesOverAHeldUnit) {
  files.files[std::string(kRawFull)].bytes = "1\n";
  units.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld);
  units.openUnit(kTableUnit, "d:\\t.xls", OpenStatus::kUnknown);
  {
    // While the hold lives, closeAllUnits leaves this unit connected and closes the other. The
    // hold ends with the block, so the second call closes it, and the open count falls to 0.
    StatementHold hold(units.unit(kRawChannelUnit));
    units.closeAllUnits();
    EXPECT_TRUE(units.unit(kRawChannelUnit).connected());
    EXPECT_FALSE(units.unit(kTableUnit).connected());
  }
  units.closeAllUnits();
  EXPECT_FALSE(units.unit(kRawChannelUnit).connected());
  EXPECT_EQ(files.openCount, 0);
}

}  // namespace
}  // namespace ari2xls
