/*
 * Checks the bytes that writeReducedTableFile puts out, through an in-memory file system. The
 * table's three columns become three blocks, each a block number line and ten rows of six cells,
 * and the helpers at the top cut the bytes back into records and fields. The first tests fix
 * layout, size and number conversion; the later ones check what stays in the file, and which error
 * is raised, when it is write-protected or a write fails.
 */
#include "datafiles/reduced_table_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"
#include "support/failure_of.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::FakeConsole;
using testing::MemoryFileSystem;

// The 33-byte name the data-set names give the table file, and the file it opens.
constexpr std::string_view kTableName = "d:\\data\\map\\abcari.xls           ";
const std::string kTableFull = "d:\\data\\map\\abcari.xls";

// The records of `bytes`, each of which must end in CR LF.
std::vector<std::string> recordsOf(const std::string& bytes) {
  std::vector<std::string> records;
  std::size_t start = 0;
  // Steps from one CR LF to the next, moving start past both bytes. After the last line end start
  // equals the size, unless stray bytes follow, which the check below reports.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    records.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
  return records;
}

// The value in field m (1..6) of a table row, after checking the field's blanks and its TAB.
int fieldOf(const std::string& row, int m) {
  // A field is ten columns and a TAB. Field 2, for example, takes bytes 11 to 20 and has its TAB
  // at byte 21.
  std::string field = row.substr(static_cast<std::size_t>(11 * (m - 1)), 10);
  EXPECT_EQ(row[static_cast<std::size_t>(11 * m - 1)], '\t');
  std::size_t first = field.find_first_not_of(' ');
  EXPECT_NE(first, std::string::npos);
  // No blank may follow the first non-blank, so the number reaches the field's last column.
  EXPECT_EQ(field.find(' ', first), std::string::npos) << "'" << field << "' is right-justified";
  return std::stoi(field.substr(first));
}

// The leading :: is needed because testing alone names ari2xls::testing in here.
class ReducedTableFileTest : public ::testing::Test {
 protected:
  std::string write(const ReducedTable& table) {
    writeReducedTableFile(units, kTableName, table);
    EXPECT_FALSE(units.unit(kTableUnit).connected());
    return files.files[kTableFull].bytes;
  }
  FatalIoError failureOf(const ReducedTable& table) {
    // Unqualified, failureOf would find this member instead of the support function.
    return testing::failureOf([&] { writeReducedTableFile(units, kTableName, table); });
  }

  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units{files, console};
};

TEST_F(ReducedTableFileTest, BeginsWithTheWorkedExample) {
  ReducedTable table;
  const float cells[] = {0.0f, 12.7f, 3.9f, 100.2f, 250.5f, 7.0f};
  // Cells lose their fraction on the way out: 12.7 becomes 12 and 250.5 becomes 250.
  for (int m = 1; m <= 6; ++m) table.at(m, 1) = cells[m - 1];
  const std::string expected =
      "  1\r\n"
      "         0\t        12\t         3\t       100\t       250\t         7\t\r\n";
  // Guards the expected text itself: 5 bytes of block number line, then 6 fields of 11 bytes and
  // CR LF, 68 bytes.
  ASSERT_EQ(expected.size(), 73u);
  EXPECT_EQ(write(table).substr(0, 73), expected);
}

TEST_F(ReducedTableFileTest, HoldsEachColumnAsABlockOfTenRowsOfSixCells) {
  // Every cell distinct, so that a row, column or position out of place shows.
  ReducedTable table;
  for (int k = 1; k <= 3; ++k) {
    // The cell value tells its place, and column 2 is negative: cell 8 of column 2 is -208 and
    // must show in block 2, row 2, field 2.
    for (int i = 1; i <= 60; ++i)
      table.at(i, k) = static_cast<float>((k == 2 ? -1 : 1) * (k * 100 + i));
  }
  std::vector<std::string> records = recordsOf(write(table));
  ASSERT_EQ(records.size(), 33u);
  for (int k = 1; k <= 3; ++k) {
    // A block is 11 records long, so the number lines are records 0, 11 and 22.
    const std::string& blockLine = records[static_cast<std::size_t>((k - 1) * 11)];
    EXPECT_EQ(blockLine, "  " + std::to_string(k));
    for (int j = 1; j <= 10; ++j) {
      const std::string& row = records[static_cast<std::size_t>((k - 1) * 11 + j)];
      ASSERT_EQ(row.size(), 66u);
      for (int m = 1; m <= 6; ++m) {
        EXPECT_EQ(fieldOf(row, m), (k == 2 ? -1 : 1) * (k * 100 + (j - 1) * 6 + m))
            << "block " << k << " row " << j << " field " << m;
      }
    }
  }
}

TEST_F(ReducedTableFileTest, IsAlways2055BytesIn33Lines) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float value;
    std::string oldContent;
  };
  const Case cases[] = {
      {"zeros over no file", 0.0f, ""},
      {"wide values over a longer file", -32768.0f, std::string(10000, 'o')},
      {"positive extreme over a shorter file", 32767.0f, "old\r\n"},
      {"infinities", -inf, ""},
      {"nan", nan, std::string(3000, 'x')},
  };
  for (const Case& c : cases) {
    files.files.clear();
    // Empty old content stands for no file at all, not for an empty one.
    if (!c.oldContent.empty()) files.files[kTableFull].bytes = c.oldContent;
    ReducedTable table;
    for (int k = 1; k <= 3; ++k) {
      for (int i = 1; i <= 60; ++i) table.at(i, k) = c.value;
    }
    std::string bytes = write(table);
    // 3 blocks of 5 + 10 * 68 = 685 bytes. Old content that was longer must be cut off for this to
    // hold.
    EXPECT_EQ(bytes.size(), 2055u) << c.name;
    std::vector<std::string> records = recordsOf(bytes);
    ASSERT_EQ(records.size(), 33u) << c.name;
    for (std::size_t r = 0; r < records.size(); ++r) {
      EXPECT_EQ(records[r].size(), r % 11 == 0 ? 3u : 66u) << c.name << " record " << r + 1;
      if (r % 11 != 0) {
        EXPECT_EQ(records[r].back(), '\t') << c.name << " record " << r + 1;
      }
    }
  }
}

TEST_F(ReducedTableFileTest, WritesNegativeAndExtremeCellsInsideTheirFields) {
  struct Case {
    float value;
    const char* field;
  };
  // Fractions are cut toward zero, so -0.7 prints as 0 without a sign, and values beyond 16 bits
  // stop at 32767 or -32768.
  const Case cases[] = {
      {-5.0f, "        -5"},    {-0.7f, "         0"},     {-0.0f, "         0"},
      {-1234.9f, "     -1234"}, {-32768.0f, "    -32768"}, {32767.0f, "     32767"},
      {1.0e9f, "     32767"},   {-1.0e9f, "    -32768"},
  };
  for (const Case& c : cases) {
    ReducedTable table;
    table.at(60, 3) = c.value;  // the last cell of the file
    std::vector<std::string> records = recordsOf(write(table));
    ASSERT_EQ(records.size(), 33u);
    // Cell 60 of column 3 is field 6 of the last record, and that field starts at 11 * 5 = 55.
    EXPECT_EQ(records[32].substr(55, 11), std::string(c.field) + "\t") << c.value;
  }
}

TEST_F(ReducedTableFileTest, ARerunLeavesAnIdenticalFile) {
  ReducedTable table;
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= 60; ++i) table.at(i, k) = static_cast<float>(i * k) * 1.37f - 40.0f;
  }
  std::string first = write(table);
  std::string second = write(table);
  EXPECT_EQ(second, first);
  EXPECT_EQ(files.openCount, 0);
}

TEST_F(ReducedTableFileTest, AWriteProtectedFileIsLeftUnchanged) {
  // The second member marks the file write-protected. The write has to fail before it cuts the old
  // content.
  files.files[kTableFull] = {"old table\r\n", true};
  FatalIoError e = failureOf(ReducedTable{});
  EXPECT_EQ(e.number, kWriteToReadOnly);
  EXPECT_EQ(e.unit, kTableUnit);
  EXPECT_EQ(e.fileName, kTableFull);
  EXPECT_EQ(files.files[kTableFull].bytes, "old table\r\n");
  EXPECT_FALSE(units.unit(kTableUnit).held()) << "the failed statement releases its unit";
}

TEST_F(ReducedTableFileTest, AFailedWriteEndsTheRunWithTheSystemError) {
  // The number set here must come back unchanged as the error's systemError.
  files.failWrites = 28;
  FatalIoError e = failureOf(ReducedTable{});
  EXPECT_EQ(e.number, kWriteError);
  EXPECT_EQ(e.unit, kTableUnit);
  EXPECT_EQ(e.fileName, kTableFull);
  EXPECT_EQ(e.systemError, 28u);
}

TEST_F(ReducedTableFileTest, AFileFullPartWayKeepsEveryByteBeforeTheLimit) {
  // Each block number line goes out at once (the first with the cut), the rows of a block in one
  // write: a file that cannot grow further holds the table up to its limit wherever that falls,
  // in the first record, in a block number line, in a row or at its very end.
  ReducedTable table;
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= 60; ++i)
      table.at(i, k) = static_cast<float>((i * 37 + k * 11) % 700 - 350);
  }
  const std::string whole = write(table);
  ASSERT_EQ(whole.size(), 2055u);
  // Two writes for each of the three blocks: the number line, then its ten rows as 680 bytes.
  ASSERT_EQ(files.writes.size(), 6u);
  EXPECT_EQ(files.writes[0], "  1\r\n");
  EXPECT_EQ(files.writes[1], whole.substr(5, 680));
  EXPECT_EQ(files.writes[2], "  2\r\n");
  // The limits fall on and around the borders: 5 is the end of the first line, 73 the end of the
  // first row, 684 one byte short of block 1, 686 inside the second number line, 1370 the end of
  // block 2 and 2054 one byte short of the whole.
  for (std::size_t limit : {0u, 3u, 5u, 6u, 72u, 73u, 684u, 686u, 1370u, 2000u, 2054u}) {
    SCOPED_TRACE(limit);
    files.files.clear();
    files.files[kTableFull].bytes = std::string(4000, 'o');
    files.sizeLimit = limit;
    FatalIoError e = failureOf(table);
    EXPECT_EQ(e.number, kWriteError);
    EXPECT_EQ(e.unit, kTableUnit);
    EXPECT_EQ(e.fileName, kTableFull);
    EXPECT_EQ(e.systemError, static_cast<uint32_t>(EFBIG));
    EXPECT_FALSE(units.unit(kTableUnit).held());
    // Past the first record the cut has been made: nothing of the old content is left.
    const std::string& bytes = files.files[kTableFull].bytes;
    // Below 5 the first line does not fit, so the old content is not cut. With limit 3 the file
    // holds "  1" followed by 3997 old bytes.
    if (limit < 5) {
      EXPECT_EQ(bytes, whole.substr(0, limit) + std::string(4000 - limit, 'o'));
    } else {
      EXPECT_EQ(bytes, whole.substr(0, limit));
    }
    // The failed statement gave up its hold, but the unit may still be connected. Closing it lets
    // the next limit start from a fresh open.
    units.closeUnit(kTableUnit);
  }
}

}  // namespace
}  // namespace ari2xls
