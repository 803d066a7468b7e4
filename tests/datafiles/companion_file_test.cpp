/*
 * Runs readCompanionFile over an in-memory file system and checks what the first line of the file
 * leaves in the header words. The header is preset to 99 before a reading, so a word still at 99
 * afterwards was not stored. A file without a record, a missing file under status old and a field
 * that is no integer must end in a FatalIoError that carries the error number, the unit and the
 * file name.
 */
#include "datafiles/companion_file.h"

#include <gtest/gtest.h>

#include <string>

#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::FakeConsole;
using testing::MemoryFileSystem;

// The 32-byte name the data-set names give the companion file, and the file it opens.
constexpr std::string_view kCompanionName = "d:\\data\\map\\abc.se              ";
const std::string kCompanionFull = "d:\\data\\map\\abc.se";

class CompanionFileTest : public ::testing::Test {
 protected:
  // Header words preset so that a word the file does not set shows.
  HeaderWords presetHeader() {
    HeaderWords header;
    header.h1 = header.h2 = header.h3 = header.h4 = header.h5 = 99;
    return header;
  }

  // units is built from files and console, so both must be declared before it.
  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units{files, console};
};

TEST_F(CompanionFileTest, ReadsTheFirstLineIntoH1H5H2H3) {
  struct Case {
    const char* name;
    std::string bytes;
    int16_t h1, h5, h2, h3;
  };
  // Fields are five columns wide: "  120", "   -3", "    7", " 1500". A comma ends a field early,
  // and fields a short line lacks are stored as 0 rather than left at 99.
  const Case cases[] = {
      {"worked example", "  120   -3    7 1500", 120, -3, 7, 1500},
      {"first line only of several", "    1    2    3    4\r\n    5    6    7    8\r\n", 1, 2, 3,
       4},
      {"lf line ends", "1,2,3,4\nxyz\n", 1, 2, 3, 4},
      {"a short first line", "12\n    5    6    7    8\n", 12, 0, 0, 0},
      {"an empty first line", "\n    5    6    7    8\n", 0, 0, 0, 0},
      {"a later 0x1a line is not reached", "    1    2    3    4\n\x1a\n", 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    files.files[kCompanionFull].bytes = c.bytes;
    HeaderWords header = presetHeader();
    readCompanionFile(units, kCompanionName, header);
    EXPECT_EQ(header.h1, c.h1) << c.name;
    EXPECT_EQ(header.h5, c.h5) << c.name;
    EXPECT_EQ(header.h2, c.h2) << c.name;
    EXPECT_EQ(header.h3, c.h3) << c.name;
    EXPECT_EQ(header.h4, 99) << c.name << ": H4 is not the companion file's";
    EXPECT_FALSE(units.unit(kCompanionUnit).connected()) << c.name;
    EXPECT_EQ(files.files[kCompanionFull].bytes, c.bytes) << c.name << ": the file is only read";
  }
  EXPECT_EQ(files.openCount, 0);
}

TEST_F(CompanionFileTest, AFileWithoutARecordEndsTheRunWithEndOfFile) {
  struct Case {
    const char* name;
    bool exists;
    std::string bytes;
  };
  const Case cases[] = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"0x1a first line", true, "\x1a\r\n    1    2    3    4\r\n"},
  };
  for (const Case& c : cases) {
    // Without this the "missing" case could find a file left by an earlier case.
    files.files.clear();
    if (c.exists) files.files[kCompanionFull].bytes = c.bytes;
    HeaderWords header = presetHeader();
    try {
      readCompanionFile(units, kCompanionName, header);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const FatalIoError& e) {
      EXPECT_EQ(e.number, kEndOfFile) << c.name;
      EXPECT_EQ(e.unit, kCompanionUnit) << c.name;
      EXPECT_EQ(e.fileName, kCompanionFull) << c.name;
    }
    // Must come before the lookup below, since operator[] would itself insert the missing entry.
    // For the "missing" case it shows that the default open creates the file.
    ASSERT_TRUE(files.files.count(kCompanionFull)) << c.name << ": the file is left behind";
    EXPECT_EQ(files.files[kCompanionFull].bytes, c.bytes) << c.name;
    EXPECT_EQ(header.h5, 99) << c.name;
    // Releases what the failed reading may have left connected, so the next case opens the unit
    // afresh.
    units.closeAllUnits();
  }
}

TEST_F(CompanionFileTest, WithStatusOldAMissingFileIsNotFoundAndNotCreated) {
  HeaderWords header = presetHeader();
  try {
    readCompanionFile(units, kCompanionName, header, OpenStatus::kOld);
    ADD_FAILURE() << "no failure";
  } catch (const FatalIoError& e) {
    EXPECT_EQ(e.number, kFileNotFound);
    EXPECT_EQ(e.unit, kCompanionUnit);
    EXPECT_EQ(e.fileName, kCompanionFull);
  }
  EXPECT_FALSE(files.files.count(kCompanionFull)) << "nothing created";
  EXPECT_EQ(header.h5, 99);
}

TEST_F(CompanionFileTest, AFieldThatIsNoIntegerEndsTheRunAfterTheFieldsBeforeIt) {
  // The third field is "\t   7", which does not convert. The two fields before it are already
  // stored by then, so H1 and H5 change while H2 and H3 keep 99.
  files.files[kCompanionFull].bytes = "  120   -3\t   7 1500\n";
  HeaderWords header = presetHeader();
  try {
    readCompanionFile(units, kCompanionName, header);
    ADD_FAILURE() << "no failure";
  } catch (const FatalIoError& e) {
    EXPECT_EQ(e.number, kConversionError);
    EXPECT_EQ(e.unit, kCompanionUnit);
    EXPECT_EQ(e.fileName, kCompanionFull);
  }
  EXPECT_EQ(header.h1, 120);
  EXPECT_EQ(header.h5, -3);
  EXPECT_EQ(header.h2, 99);
  EXPECT_EQ(header.h3, 99);
}

}  // namespace
}  // namespace ari2xls
