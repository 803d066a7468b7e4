#include "recordio/field_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::FakeConsole;
using testing::MemoryFileSystem;

constexpr std::string_view kCompanionFull = "d:\\data\\map\\abc.se";

// The outcome of one read statement: the items afterwards and the failure number, 0 for none.
struct ReadOutcome {
  std::vector<int16_t> items;
  int16_t error = 0;
  std::optional<int32_t> unit;
  std::string fileName;

  bool operator==(const ReadOutcome&) const = default;
};

void PrintTo(const ReadOutcome& o, std::ostream* os) {
  *os << ::testing::PrintToString(o.items) << " error " << o.error;
}

// Runs one readFieldRecord with `count` items preset to 99.
ReadOutcome readItems(UnitTable& units, int unit, const FieldFormat& format, std::size_t count) {
  ReadOutcome outcome;
  outcome.items.assign(count, 99);
  std::vector<int16_t*> items;
  for (int16_t& item : outcome.items) items.push_back(&item);
  try {
    readFieldRecord(units, unit, format, items);
  } catch (const FatalIoError& e) {
    outcome.error = e.number;
    outcome.unit = e.unit;
    outcome.fileName = e.fileName;
  }
  return outcome;
}

// Reads one line typed at the console with BlockNumberLayout.
ReadOutcome readTypedAnswer(const std::string& line) {
  MemoryFileSystem files;
  FakeConsole console({line});
  UnitTable units(files, console);
  return readItems(units, kConsoleInputUnit, BlockNumberLayout, 1);
}

// Reads the first record of a companion file holding `bytes` with CompanionLayout.
ReadOutcome readCompanionRecord(const std::string& bytes) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  files.files[std::string(kCompanionFull)].bytes = bytes;
  units.openUnit(kCompanionUnit, kCompanionFull, OpenStatus::kUnknown);
  return readItems(units, kCompanionUnit, CompanionLayout, 4);
}

// The console lines one write statement shows.
std::vector<std::string> writtenLines(const FieldFormat& format, std::vector<int16_t> values) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  writeFieldRecord(units, kConsoleOutputUnit, format, values);
  return console.lines;
}

// `text` right-justified in a field of 10.
std::string cell(std::string_view text) {
  return std::string(10 - text.size(), ' ') + std::string(text);
}

TEST(FieldFormatTest, WritesRightJustifiedFieldsUpToTheLastLiteral) {
  struct Case {
    const char* name;
    const FieldFormat* format;
    std::vector<int16_t> values;
    std::vector<std::string> lines;
  };
  const std::string sixZeros = [] {
    std::string row;
    for (int i = 0; i < 6; ++i) row += cell("0") + "\t";
    return row;
  }();
  const Case cases[] = {
      {"block 1", &BlockNumberLayout, {1}, {"  1"}},
      {"block 0", &BlockNumberLayout, {0}, {"  0"}},
      {"block -5", &BlockNumberLayout, {-5}, {" -5"}},
      {"block too wide", &BlockNumberLayout, {1000}, {"***"}},
      {"block -100 too wide", &BlockNumberLayout, {-100}, {"***"}},
      {"block -99 fits", &BlockNumberLayout, {-99}, {"-99"}},
      {"six zeros", &TableRowLayout, {0, 0, 0, 0, 0, 0}, {sixZeros}},
      {"extremes",
       &TableRowLayout,
       {-32768, 32767, -1, 1, 0, -32768},
       {cell("-32768") + "\t" + cell("32767") + "\t" + cell("-1") + "\t" + cell("1") + "\t" +
        cell("0") + "\t" + cell("-32768") + "\t"}},
      {"companion", &CompanionLayout, {1, -2, 30, 32767}, {"    1   -2   3032767"}},
      // Fewer items than fields: the walk stops at the first field without an item, after the
      // literal text that follows the last one.
      {"two of six", &TableRowLayout, {7, 8}, {cell("7") + "\t" + cell("8") + "\t"}},
      {"no items", &TableRowLayout, {}, {""}},
      // More items than fields: the walk starts again for a further record at the last group,
      // or at the first element of a layout without one.
      {"seven items", &TableRowLayout, {0, 0, 0, 0, 0, 0, 7}, {sixZeros, cell("7") + "\t"}},
      {"two block numbers", &BlockNumberLayout, {1, 2}, {"  1", "  2"}},
      {"six companion values",
       &CompanionLayout,
       {1, 2, 3, 4, 5, 6},
       {"    1    2    3    4", "    5    6"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writtenLines(*c.format, c.values), c.lines) << c.name;
  }
  EXPECT_EQ(sixZeros.size(), 66u);
}

TEST(FieldFormatTest, WritesEverySixteenBitValueAsPrintfDoes) {
  for (int32_t value = INT16_MIN; value <= INT16_MAX; value += 6) {
    std::vector<int16_t> values;
    std::string row;
    for (int32_t v = value; v < value + 6; ++v) {
      int16_t cellValue = static_cast<int16_t>(std::min<int32_t>(v, INT16_MAX));
      values.push_back(cellValue);
      char text[16];
      std::snprintf(text, sizeof text, "%10d\t", cellValue);
      row += text;
    }
    ASSERT_EQ(writtenLines(TableRowLayout, values), std::vector<std::string>{row}) << value;
  }
}

TEST(FieldFormatTest, WritesTheRecordToAFileWithItsLineEnd) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  const std::string name = "d:\\data\\map\\abcari.xls";
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  const int16_t block[] = {3};
  writeFieldRecord(units, kTableUnit, BlockNumberLayout, block);
  EXPECT_FALSE(units.unit(kTableUnit).held()) << "the statement releases its unit";
  units.closeUnit(kTableUnit);
  EXPECT_EQ(files.files[name].bytes, "  3\r\n");
}

// The file bytes of one block as the table writes it: a block number written at once, then
// `rows` held back each for the next and written with the last, all by `format`.
std::string writtenBlock(const FieldFormat& format, const std::vector<std::vector<int16_t>>& rows) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  const std::string name = "d:\\data\\map\\abcari.xls";
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  const int16_t block[] = {1};
  writeFieldRecord(units, kTableUnit, BlockNumberLayout, block);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    writeFieldRecord(units, kTableUnit, format, rows[i],
                     i + 1 < rows.size() ? RecordFlush::kWithNext : RecordFlush::kNow);
  }
  units.closeUnit(kTableUnit);
  return files.files[name].bytes;
}

TEST(FieldFormatTest, TableRowsWrittenDirectlyAreThoseOfTheLayoutWalk) {
  // The same layout without its flat row is written by walking its elements.
  const FieldFormat walked{TableRowLayout.elements};
  ASSERT_TRUE(walked.row.empty());
  const std::vector<std::vector<int16_t>> rows = {
      {-32768, 32767, -32767, 32766, 0, -1},     {1, 9, 10, 99, 100, 999},
      {1000, 9999, 10000, 32768 - 1, -9, -10},   {-99, -100, -999, -1000, -9999, -10000},
      {101, -101, 10001, -10001, 12345, -23456}, {7, 70, 700, 7000, 20000, -30000},
  };
  for (const std::vector<int16_t>& row : rows) {
    EXPECT_EQ(writtenLines(TableRowLayout, row), writtenLines(walked, row)) << row[0];
  }
  EXPECT_EQ(writtenBlock(TableRowLayout, rows), writtenBlock(walked, rows));
  // Other numbers of values than six go the general way and give the walk's records.
  for (std::size_t count : {0u, 5u, 7u, 13u}) {
    std::vector<int16_t> values(count, -32768);
    EXPECT_EQ(writtenLines(TableRowLayout, values), writtenLines(walked, values)) << count;
  }
}

// Where the unit of a statement of several records stands before it.
enum class UnitState {
  kConsole,        // the console output unit
  kFirstRecord,    // a file just connected: its first record cuts it
  kAfterFirst,     // a file whose first record has been written
  kReadOnly,       // a write-protected file
  kNotConnected,   // a file unit without a file
  kLimitInRecords  // as kAfterFirst, on a file that cannot grow past a few of its records
};

// One series of record statements: `count` values `stride` apart, `perRecord` of them a record.
struct RecordsCase {
  const char* name;
  const FieldFormat* format;
  UnitState state;
  std::size_t count;
  std::size_t perRecord;
  std::ptrdiff_t stride;
  RecordFlush flush;
};

// All that the statements leave behind: the failure, the writes, the file and the console.
struct RecordsOutcome {
  int16_t error = 0;
  std::optional<int32_t> unit;
  std::string fileName;
  uint32_t systemError = 0;
  bool held = false;
  std::vector<std::string> writes;
  std::string bytes;
  std::vector<std::string> lines;

  bool operator==(const RecordsOutcome&) const = default;
};

void PrintTo(const RecordsOutcome& o, std::ostream* os) {
  *os << "error " << o.error << " systemError " << o.systemError << " held " << o.held << " writes "
      << ::testing::PrintToString(o.writes) << " bytes " << ::testing::PrintToString(o.bytes)
      << " lines " << ::testing::PrintToString(o.lines);
}

// Runs the statements of `c` over `values` on a unit in its state, together (writeFieldRecords)
// or one by one (writeFieldRecord, each held for the next but the last), then a final record
// that writes whatever is still held.
RecordsOutcome runRecords(const RecordsCase& c, const std::vector<int16_t>& values, bool together) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  const std::string name = "d:\\data\\map\\abcari.xls";
  const int unit = c.state == UnitState::kConsole ? kConsoleOutputUnit : kTableUnit;
  files.files[name].bytes = std::string(3000, 'o');
  if (c.state == UnitState::kReadOnly) files.files[name].readOnly = true;
  if (c.state == UnitState::kLimitInRecords)
    files.sizeLimit = 5 + 2 * (c.format->rowLength + 2) + 7;
  if (c.state != UnitState::kConsole && c.state != UnitState::kNotConnected) {
    units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  }
  const int16_t block[] = {1};
  if (c.state == UnitState::kAfterFirst || c.state == UnitState::kLimitInRecords) {
    writeFieldRecord(units, unit, BlockNumberLayout, block);
  }
  RecordsOutcome outcome;
  try {
    const StridedItems<const int16_t> items{values.data(), c.count, c.stride};
    if (together) {
      writeFieldRecords(units, unit, *c.format, items, c.perRecord, c.flush);
    } else {
      const std::size_t per = c.perRecord == 0 ? c.count : c.perRecord;
      std::size_t first = 0;
      do {
        std::vector<int16_t> record;
        for (std::size_t i = first; i < std::min(c.count, first + per); ++i)
          record.push_back(items[i]);
        first += per;
        writeFieldRecord(units, unit, *c.format, record,
                         first >= c.count ? c.flush : RecordFlush::kWithNext);
      } while (first < c.count);
    }
    outcome.held = units.unit(unit).held();
    writeFieldRecord(units, unit, BlockNumberLayout, block);
  } catch (const FatalIoError& e) {
    outcome.error = e.number;
    outcome.unit = e.unit;
    outcome.fileName = e.fileName;
    outcome.systemError = e.systemError;
    outcome.held = units.unit(unit).held();
  }
  units.closeUnit(unit);
  outcome.writes = files.writes;
  outcome.bytes = files.files[name].bytes;
  outcome.lines = console.lines;
  return outcome;
}

TEST(FieldFormatTest, RecordsWrittenTogetherAreThoseWrittenOneByOne) {
  const FieldFormat walked{TableRowLayout.elements};
  const RecordFlush now = RecordFlush::kNow;
  const RecordFlush next = RecordFlush::kWithNext;
  const RecordsCase cases[] = {
      {"a block of the table", &TableRowLayout, UnitState::kAfterFirst, 60, 6, 3, now},
      {"held for the next", &TableRowLayout, UnitState::kAfterFirst, 60, 6, 3, next},
      {"one row, side by side", &TableRowLayout, UnitState::kAfterFirst, 6, 6, 1, now},
      {"block numbers", &BlockNumberLayout, UnitState::kAfterFirst, 5, 1, 2, now},
      {"companion records", &CompanionLayout, UnitState::kAfterFirst, 12, 4, 1, next},
      {"the first record cuts", &TableRowLayout, UnitState::kFirstRecord, 60, 6, 3, now},
      {"on the console", &TableRowLayout, UnitState::kConsole, 18, 6, 3, now},
      {"write-protected", &TableRowLayout, UnitState::kReadOnly, 60, 6, 3, now},
      {"no file", &TableRowLayout, UnitState::kNotConnected, 12, 6, 1, now},
      {"file full among the rows", &TableRowLayout, UnitState::kLimitInRecords, 60, 6, 3, now},
      {"a row short", &TableRowLayout, UnitState::kAfterFirst, 57, 6, 3, now},
      {"other records than the row", &TableRowLayout, UnitState::kAfterFirst, 60, 5, 1, now},
      {"a layout walked", &walked, UnitState::kAfterFirst, 60, 6, 3, now},
      {"no values", &TableRowLayout, UnitState::kAfterFirst, 0, 6, 1, now},
      {"all in one", &TableRowLayout, UnitState::kAfterFirst, 13, 0, 1, now},
  };
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> anyValue(INT16_MIN, INT16_MAX);
  std::uniform_int_distribution<int> digits(0, 5);
  for (const RecordsCase& c : cases) {
    for (int round = 0; round < 20; ++round) {
      // Values of every length of digits, both signs and the extremes.
      std::vector<int16_t> values(c.count * static_cast<std::size_t>(c.stride) + 1);
      for (int16_t& v : values) {
        const int magnitude = digits(random);
        int value = anyValue(random);
        if (magnitude < 5) value %= (magnitude == 0 ? 1 : 1 << (3 * magnitude));
        v = static_cast<int16_t>(round == 0 ? INT16_MIN : round == 1 ? INT16_MAX : value);
      }
      const RecordsOutcome together = runRecords(c, values, true);
      EXPECT_EQ(together, runRecords(c, values, false)) << c.name << ", round " << round;
      EXPECT_FALSE(together.held) << c.name;
    }
  }
  // Every 16-bit value once, a block of the table at a time, each in other places of its block.
  const RecordsCase sweep = {"sweep", &TableRowLayout, UnitState::kAfterFirst, 60, 6, 1, now};
  std::vector<int16_t> values(60);
  for (int32_t first = INT16_MIN; first <= INT16_MAX; first += 59) {
    for (int32_t i = 0; i < 60; ++i) {
      values[static_cast<std::size_t>(i)] = static_cast<int16_t>(std::min(first + i, 32767));
    }
    ASSERT_EQ(runRecords(sweep, values, true), runRecords(sweep, values, false)) << first;
  }
}

TEST(FieldFormatTest, ReadsTheTypedAnswerFromItsFirstThreeCharacters) {
  struct Case {
    const char* line;
    int16_t value;
  };
  const Case cases[] = {
      {"1", 1},      {"0", 0},   {"", 0},     {"   ", 0},    {"10", 10},   {"1000", 100},
      {"1 0", 10},   {"-1", -1}, {"1,5", 1},  {"2", 2},      {"100", 100}, {"+7", 7},
      {"  9xyz", 9}, {",", 0},   {"- 1", -1}, {"12 \t", 12},  // position 4 is never read
  };
  for (const Case& c : cases) {
    ReadOutcome outcome = readTypedAnswer(c.line);
    EXPECT_EQ(outcome.error, 0) << "'" << c.line << "'";
    EXPECT_EQ(outcome.items, std::vector<int16_t>{c.value}) << "'" << c.line << "'";
  }
}

TEST(FieldFormatTest, RejectsATypedAnswerThatIsNoInteger) {
  for (const char* line : {"y", "\t1", "1.", "--1", "1-", "a1", "1 a"}) {
    ReadOutcome outcome = readTypedAnswer(line);
    EXPECT_EQ(outcome.error, kConversionError) << "'" << line << "'";
    EXPECT_EQ(outcome.unit, kConsoleInputUnit) << line;
    EXPECT_EQ(outcome.fileName, "CONIN$") << line;
  }
  // A NUL byte is a byte like any other that is not a digit.
  EXPECT_EQ(readTypedAnswer(std::string("1\0", 2)).error, kConversionError);
}

TEST(FieldFormatTest, ReadsCompanionRecords) {
  struct Case {
    const char* name;
    std::string record;
    std::vector<int16_t> items;
  };
  const Case cases[] = {
      {"right-justified", "    1    2    3    4", {1, 2, 3, 4}},
      {"left-justified", "1    2    3    4    ", {1, 2, 3, 4}},
      {"commas", "1,2,3,4", {1, 2, 3, 4}},
      {"short record", "12", {12, 0, 0, 0}},
      {"empty record", "\n", {0, 0, 0, 0}},
      {"worked example", "  120   -3    7 1500", {120, -3, 7, 1500}},
      {"full-width fields", "32767-3276  -12  +12", {32767, -3276, -12, 12}},
      {"after position 20 never read", "    1    2    3    412345", {1, 2, 3, 4}},
      {"bad bytes after position 20", "    1    2    3    4x.\t-", {1, 2, 3, 4}},
      {"lone signs", "    +    -", {0, 0, 0, 0}},
      {"blanks after the sign", "-  12", {-12, 0, 0, 0}},
      {"blanks between digits", "1 2 3", {123, 0, 0, 0}},
      {"empty fields before commas", ",,,5", {0, 0, 0, 5}},
      // A comma right after five bytes is not part of the first field; it ends the second one
      // empty.
      {"comma after a full field", "12345,6", {12345, 0, 6, 0}},
      {"comma inside the field", "  1,    2", {1, 2, 0, 0}},
      {"crlf line end", "    1    2\r\nnext", {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    ReadOutcome outcome = readCompanionRecord(c.record);
    EXPECT_EQ(outcome.error, 0) << c.name;
    EXPECT_EQ(outcome.items, c.items) << c.name;
  }
}

TEST(FieldFormatTest, RejectsCompanionFieldsThatAreNoSixteenBitInteger) {
  struct Case {
    const char* name;
    std::string record;
    std::vector<int16_t> items;  // after the failure
  };
  const Case cases[] = {
      {"40000 in positions 6-10", "    140000    3    4", {1, 99, 99, 99}},
      {"67890 in positions 6-10", "    167890", {1, 99, 99, 99}},
      {"32768", "32768", {99, 99, 99, 99}},
      {"99999 after -9999", "-999999999", {-9999, 99, 99, 99}},
      {"period", "  1.5", {99, 99, 99, 99}},
      {"tab-separated", "1\t2\t3\t4", {99, 99, 99, 99}},
      {"sign after digits", "12-", {99, 99, 99, 99}},
      {"second sign", "+-1", {99, 99, 99, 99}},
      {"letter in field 3", "    1    2    x", {1, 2, 99, 99}},
  };
  for (const Case& c : cases) {
    ReadOutcome outcome = readCompanionRecord(c.record);
    EXPECT_EQ(outcome.error, kConversionError) << c.name;
    EXPECT_EQ(outcome.unit, kCompanionUnit) << c.name;
    EXPECT_EQ(outcome.fileName, kCompanionFull) << c.name;
    EXPECT_EQ(outcome.items, c.items) << c.name << ": fields before the failing one are kept";
  }
}

// The outcomes of reading `record`, then the record after it, with `format`: from a file read
// `chunk` bytes at a time, or typed at the console.
std::vector<ReadOutcome> readTwice(const FieldFormat& format, std::size_t count,
                                   const std::string& record, std::size_t chunk, bool typed) {
  MemoryFileSystem files;
  const std::string next = "   12   34   56   78";
  FakeConsole console({record, next});
  UnitTable units(files, console);
  int unit = kConsoleInputUnit;
  if (!typed) {
    files.files[std::string(kCompanionFull)].bytes = record + "\r\n" + next + "\n";
    files.readChunk = chunk;
    units.openUnit(kCompanionUnit, kCompanionFull, OpenStatus::kUnknown);
    unit = kCompanionUnit;
  }
  std::vector<ReadOutcome> outcomes;
  outcomes.push_back(readItems(units, unit, format, count));
  outcomes.push_back(readItems(units, unit, format, count));
  return outcomes;
}

TEST(FieldFormatTest, RowsReadInTheWindowAreThoseOfTheLayoutWalk) {
  // The same layouts without their flat rows are read by walking their elements.
  const FieldFormat walkedCompanion{CompanionLayout.elements};
  const FieldFormat walkedBlock{BlockNumberLayout.elements};
  std::vector<std::string> records = {
      "",
      "    1    2    3    4",
      "   -5   +6  -0 +32767",
      "-32768",
      "1,2,3,4",
      ",,,",
      "  1 ,  -2,",
      "    140000    3    4",
      "32768",
      "-999999999",
      "  1.5",
      "1\t2\t3\t4",
      "12-",
      "+-1",
      "    1    2    x",
      "- 1",
      "  +",
      "0000000000000000000099999",
  };
  // Records of the bytes the fields give a meaning to, of every length up to beyond the row.
  std::mt19937 random(5);
  const std::string alphabet = "0123456789  ,+-x";
  std::uniform_int_distribution<std::size_t> length(0, 26);
  std::uniform_int_distribution<std::size_t> byte(0, alphabet.size() - 1);
  for (int i = 0; i < 3000; ++i) {
    std::string record(length(random), ' ');
    for (char& c : record) c = alphabet[byte(random)];
    records.push_back(record);
  }
  for (const std::string& record : records) {
    for (std::size_t chunk : {std::size_t(-1), std::size_t(7)}) {
      EXPECT_EQ(readTwice(CompanionLayout, 4, record, chunk, false),
                readTwice(walkedCompanion, 4, record, chunk, false))
          << ::testing::PrintToString(record) << " chunk " << chunk;
    }
    EXPECT_EQ(readTwice(BlockNumberLayout, 1, record, 0, true),
              readTwice(walkedBlock, 1, record, 0, true))
        << ::testing::PrintToString(record);
  }
}

TEST(FieldFormatTest, EachReadStartsANewRecord) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  files.files[std::string(kCompanionFull)].bytes = "    1    2    3    4    5\n6\n";
  units.openUnit(kCompanionUnit, kCompanionFull, OpenStatus::kUnknown);
  EXPECT_EQ(readItems(units, kCompanionUnit, CompanionLayout, 1).items, std::vector<int16_t>{1});
  EXPECT_FALSE(units.unit(kCompanionUnit).held());
  EXPECT_EQ(readItems(units, kCompanionUnit, CompanionLayout, 1).items, std::vector<int16_t>{6});
  ReadOutcome end = readItems(units, kCompanionUnit, CompanionLayout, 1);
  EXPECT_EQ(end.error, kEndOfFile);
}

TEST(FieldFormatTest, ReadsFurtherRecordsWhenItemsRemain) {
  MemoryFileSystem files;
  FakeConsole console({"  1junk", "  2"});
  UnitTable units(files, console);
  EXPECT_EQ(readItems(units, kConsoleInputUnit, BlockNumberLayout, 2).items,
            (std::vector<int16_t>{1, 2}));
}

TEST(FieldFormatTest, ReadsBackTheTableRowsItWrites) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  const std::string name = "d:\\data\\map\\abcari.xls";
  const int16_t row[] = {-32768, 32767, 0, -1, 250, 12};
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  writeFieldRecord(units, kTableUnit, TableRowLayout, row);
  units.closeUnit(kTableUnit);
  units.openUnit(kTableUnit, name, OpenStatus::kUnknown);
  ReadOutcome outcome = readItems(units, kTableUnit, TableRowLayout, 6);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.items, std::vector<int16_t>(std::begin(row), std::end(row)));
}

TEST(FieldFormatTest, ReadsTheSixteenBitRangeInWideFields) {
  struct Case {
    const char* record;
    int16_t error;
    int16_t first;
  };
  const Case cases[] = {
      {"    -32768", 0, -32768},
      {"     32767", 0, 32767},
      {"    -32769", kConversionError, 99},
      {"     32768", kConversionError, 99},
      {"9999999999", kConversionError, 99},
      {"-000032768", 0, -32768},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    FakeConsole console;
    UnitTable units(files, console);
    files.files[std::string(kCompanionFull)].bytes = c.record;
    units.openUnit(kCompanionUnit, kCompanionFull, OpenStatus::kUnknown);
    ReadOutcome outcome = readItems(units, kCompanionUnit, TableRowLayout, 1);
    EXPECT_EQ(outcome.error, c.error) << c.record;
    EXPECT_EQ(outcome.items, std::vector<int16_t>{c.first}) << c.record;
  }
}

TEST(FieldFormatTest, ReadsOnlyTheBytesTheLayoutNeedsOfAHugeLine) {
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units(files, console);
  files.files[std::string(kCompanionFull)].bytes =
      "    1    2    3    4" + std::string(300000, 'x') + "\n    5";
  files.readChunk = 4096;
  units.openUnit(kCompanionUnit, kCompanionFull, OpenStatus::kUnknown);
  EXPECT_EQ(readItems(units, kCompanionUnit, CompanionLayout, 4).items,
            (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(readItems(units, kCompanionUnit, CompanionLayout, 1).items, std::vector<int16_t>{5});
}

}  // namespace
}  // namespace ari2xls
