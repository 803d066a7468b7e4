#include "datafiles/raw_channel_file.h"

#include <gtest/gtest.h>

#include <string>

#include "recordio/unit_table.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::FakeConsole;
using testing::MemoryFileSystem;

// The 32-byte name the data-set names give the raw channel file, and the file it opens.
constexpr std::string_view kRawName = "d:\\data\\map\\abc.ari             ";
const std::string kRawFull = "d:\\data\\map\\abc.ari";

// A raw channel file: the header line, then 16 lines of eight values, `last` the very last one.
std::string rawChannelFile(const std::string& header, const std::string& last = "63.5") {
  std::string text = header + "\n";
  for (int line = 0; line < 16; ++line) {
    for (int v = 0; v < 8; ++v) {
      text += v ? " " : "";
      text += line == 15 && v == 7 ? last : std::to_string(line * 8 + v) + ".5";
    }
    text += "\n";
  }
  return text;
}

// What the companion file does between the two readings: it overwrites header words, and a
// value the file leaves unchanged must show that.
void overwriteBetweenReadings(HeaderWords& header, ChannelTable& channels) {
  header.h1 = header.h2 = header.h3 = header.h4 = 77;
  for (int row = 1; row <= kChannelCount; ++row) {
    channels.at(row, 1) = -5.0f;
    channels.at(row, 2) = -6.0f;
  }
}

void expectSameReading(const HeaderWords& a, const ChannelTable& aChannels, const HeaderWords& b,
                       const ChannelTable& bChannels, const char* name) {
  EXPECT_EQ(a.h1, b.h1) << name;
  EXPECT_EQ(a.h2, b.h2) << name;
  EXPECT_EQ(a.h3, b.h3) << name;
  EXPECT_EQ(a.h4, b.h4) << name;
  for (int row = 1; row <= kChannelCount; ++row) {
    for (int col = 1; col <= 2; ++col) {
      EXPECT_EQ(aChannels.at(row, col), bChannels.at(row, col))
          << name << ": channel " << row << " of series " << col;
    }
  }
}

// The second reading of a data set gives what converting its bytes gives, from what the items
// hold then: whether the bytes are those of the first reading or not, whether they came in one
// read or several, and whether the file gives every item a value.
TEST(RawChannelFileTest, ReadingAgainGivesWhatConvertingTheBytesGives) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    std::size_t readChunk;
  };
  const std::string plain = rawChannelFile("1 2 3 4");
  std::string changedBeyondFirstRead = plain;
  changedBeyondFirstRead[100] = changedBeyondFirstRead[100] == '9' ? '8' : '9';
  std::string slashed = plain;
  slashed.replace(plain.find("68.5"), 4, "68.5/");
  const Case cases[] = {
      {"the same bytes", plain, plain, static_cast<std::size_t>(-1)},
      {"the last value changed", plain, rawChannelFile("1 2 3 4", "63.25"),
       static_cast<std::size_t>(-1)},
      {"a header word changed", plain, rawChannelFile("1 2 3 5"), static_cast<std::size_t>(-1)},
      {"a line more", plain, plain + "1 2 3\n", static_cast<std::size_t>(-1)},
      {"H2 left unchanged by a null value", rawChannelFile("1,,3,4"), rawChannelFile("1,,3,4"),
       static_cast<std::size_t>(-1)},
      {"channels left unchanged by a slash", slashed, slashed, static_cast<std::size_t>(-1)},
      {"the same bytes in several reads", plain, plain, 64},
      {"changed after the first of several reads", plain, changedBeyondFirstRead, 64},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.readChunk = c.readChunk;
    FakeConsole console;
    UnitTable units{files, console};
    RawChannelReading last;
    HeaderWords header;
    ChannelTable channels;
    files.files[kRawFull].bytes = c.first;
    readRawChannelFile(units, kRawName, header, channels, last);

    overwriteBetweenReadings(header, channels);
    HeaderWords expected = header;
    ChannelTable expectedChannels = channels;
    files.files[kRawFull].bytes = c.second;
    RawChannelReading none;
    readRawChannelFile(units, kRawName, expected, expectedChannels, none);

    readRawChannelFile(units, kRawName, header, channels, last);
    expectSameReading(header, channels, expected, expectedChannels, c.name);
    EXPECT_FALSE(units.unit(kRawChannelUnit).connected()) << c.name;
    EXPECT_EQ(files.files[kRawFull].bytes, c.second) << c.name << ": the file is only read";
  }
}

}  // namespace
}  // namespace ari2xls
