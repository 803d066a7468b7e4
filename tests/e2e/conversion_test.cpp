// Successful conversions, checked byte for byte: the console, the question and the table files.

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"

namespace e2e {
namespace {

/// Conversions of data sets written into d:\data\map\.
using ConversionTest = E2eTest;

TEST_F(ConversionTest, WorkedExampleByteForByte) {
  const DataSet set = workedExampleDataSet();
  writeDataSet("abc", set);

  RunResult result = run("abc\n0\n");

  const std::string blanks14(14, ' ');
  const std::string expectedOut =
      bannerLines() + namePromptLine() + " reading a file    :d:\\data\\map\\abc.ari" + blanks14 +
      "\n" + " reading a file    :d:\\data\\map\\abc.se" + blanks14 + "\n" +
      " reading a filed:\\data\\map\\abc.ari" + blanks14 + "\n" + "      1     22      2      3\n" +
      // " ファイルを書き込み中d:\data\map\abcari.xls" and 11 blanks
      " " + bytesFromHex("83 74 83 40 83 43 83 8b 82 f0 8f 91 82 ab 8d 9e 82 dd 92 86") +
      "d:\\data\\map\\abcari.xls" + std::string(11, ' ') + "\n" + " more data yes or no (1/0)  :\n";
  EXPECT_EQ(result.out, expectedOut);
  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");

  auto table = readMapFile("abcari.xls");
  ASSERT_TRUE(table.has_value()) << "no table file abcari.xls";
  EXPECT_EQ(table->size(), 2055u);
  EXPECT_EQ(*table, set.expectedTableFile());
  // The block number line and the first row: 0, 12, 3, 100, 250 and 7.
  const std::string beginning = bytesFromHex(
      "20 20 31 0D 0A"
      "20 20 20 20 20 20 20 20 20 30 09 20 20 20 20 20 20"
      "20 20 31 32 09 20 20 20 20 20 20 20 20 20 33 09 20"
      "20 20 20 20 20 20 31 30 30 09 20 20 20 20 20 20 20"
      "32 35 30 09 20 20 20 20 20 20 20 20 20 37 09 0D 0A");
  EXPECT_EQ(table->substr(0, 73), beginning);
  EXPECT_EQ(mapDirNames(), (std::vector<std::string>{"abc.ari", "abc.se", "abcari.xls"}));
}

TEST_F(ConversionTest, ZeroPointStopsAtOneHundredAndHeaderWordsReachTheirExtremes) {
  const DataSet set = highValuesDataSet();
  writeDataSet("ghi", set);

  RunResult result = run("ghi\n0\n");

  EXPECT_EQ(result.out, bannerLines() + cycleLines("ghi", {-7, 0, 32767, -32768}));
  EXPECT_EQ(headerWordsLine(-7, 0, 32767, -32768), "     -7      0  32767 -32768\n");
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("ghiari.xls"), set.expectedTableFile());
}

TEST_F(ConversionTest, TwoCyclesShowTheBannerOnceAndCarryHeaderWords) {
  const DataSet first = workedExampleDataSet();
  const DataSet second = nullValuesDataSet();
  writeDataSet("abc", first);
  writeDataSet("def", second);

  RunResult result = run("abc\n1\ndef\n0\n");

  // def.ari opens with a comma, so H1 keeps the 55 of def.se's first field.
  EXPECT_EQ(result.out,
            bannerLines() + cycleLines("abc", {1, 22, 2, 3}) + cycleLines("def", {55, 66, 6, 7}));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), first.expectedTableFile());
  // The null channel values of def are 0.0, not what abc had there.
  EXPECT_EQ(readMapFile("defari.xls"), second.expectedTableFile());
}

TEST_F(ConversionTest, SameDataSetTwiceInOneRunAndInASecondRunGivesIdenticalFiles) {
  const DataSet set = nullValuesDataSet();
  writeDataSet("def", set);

  RunResult once = run("def\n1\ndef\n0\n");
  EXPECT_EQ(describeEnd(once), "exit 0");
  EXPECT_EQ(once.out,
            bannerLines() + cycleLines("def", {55, 66, 6, 7}) + cycleLines("def", {55, 66, 6, 7}));
  auto firstRun = readMapFile("defari.xls");
  ASSERT_TRUE(firstRun.has_value());
  EXPECT_EQ(*firstRun, set.expectedTableFile());

  RunResult again = run("def\n0\n");
  EXPECT_EQ(describeEnd(again), "exit 0");
  EXPECT_EQ(readMapFile("defari.xls"), firstRun);
}

TEST_F(ConversionTest, EveryWidthAndSignOfACellInEveryPlaceOfTheTable) {
  // Cells of one to six characters, both signs and fractions, up to the 16-bit limits,
  // shifted by one place from data set to data set, so that each kind of cell lands in every
  // field of a row and every place of the blocks' rows in turn.
  const std::string kinds[] = {"0",      "7",    "-7",    "42",      "-42",    "999",
                               "-999",   "1234", "-1234", "32767",   "-31769", "32000.7",
                               "-31000", "0.9",  "-0.9",  "12345.6", "-23456", "5"};
  const std::string low[] = {"0", "5", "17", "230", "999"};
  std::string input;
  std::vector<std::pair<std::string, DataSet>> sets;
  for (int shift = 0; shift < 8; ++shift) {
    DataSet set = workedExampleDataSet();
    for (std::size_t i = 0; i < 64; ++i) {
      set.series1[i] = low[(i * 3 + static_cast<std::size_t>(shift)) % std::size(low)];
      set.series2[i] = kinds[(i + static_cast<std::size_t>(shift)) % std::size(kinds)];
    }
    const std::string base = "w" + std::to_string(shift);
    writeDataSet(base, set);
    input += base + (shift < 7 ? "\n1\n" : "\n0\n");
    sets.emplace_back(base, set);
  }

  RunResult result = run(input);

  EXPECT_EQ(describeEnd(result), "exit 0");
  for (const auto& [base, set] : sets) {
    EXPECT_EQ(readMapFile(base + "ari.xls"), set.expectedTableFile()) << base;
  }
}

TEST_F(ConversionTest, LongerOldTableFileIsReplacedByExactlyTheNewTable) {
  const DataSet set = highValuesDataSet();
  writeDataSet("ghi", set);
  std::string old;
  for (int i = 0; i < 400; ++i) old += "old content line " + std::to_string(i) + "\r\n";
  ASSERT_GT(old.size(), 2055u);
  writeMapFile("ghiari.xls", old);

  RunResult result = run("ghi\n0\n");

  EXPECT_EQ(describeEnd(result), "exit 0");
  auto table = readMapFile("ghiari.xls");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->size(), 2055u);
  EXPECT_EQ(*table, set.expectedTableFile());
}

TEST_F(ConversionTest, DataFileNamesAreFoundWhateverTheirLetterCase) {
  const DataSet set = workedExampleDataSet();
  writeMapFile("ABC.ARI", set.rawChannelFileText());
  writeMapFile("Abc.Se", set.companionFileText());

  RunResult result = run("abc\n0\n");

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(describeEnd(result), "exit 0");
  // A file that has to be created takes the name as the converter gives it.
  EXPECT_EQ(mapDirNames(), (std::vector<std::string>{"ABC.ARI", "Abc.Se", "abcari.xls"}));
  EXPECT_EQ(readMapFile("abcari.xls"), set.expectedTableFile());
}

TEST_F(ConversionTest, LongBaseNameIsCutToTwelveCharacters) {
  const DataSet set = workedExampleDataSet();
  writeDataSet("abcdefghijkl", set);

  RunResult result = run("abcdefghijklmn\n0\n");

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abcdefghijkl", {1, 22, 2, 3}));
  EXPECT_EQ(tableWritingLine("abcdefghijkl").substr(21), "d:\\data\\map\\abcdefghijklari.xls  \n");
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcdefghijklari.xls"), set.expectedTableFile());
}

TEST_F(ConversionTest, NullNameInALaterCycleConvertsThePreviousDataSetAgain) {
  const DataSet set = workedExampleDataSet();
  writeDataSet("abc", set);

  RunResult result = run("abc\n1\n,\n0\n");

  const std::string cycle = cycleLines("abc", {1, 22, 2, 3});
  EXPECT_EQ(result.out, bannerLines() + cycle + cycle);
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), set.expectedTableFile());
}

/// One answer typed at the continue prompt and whether it starts another cycle.
struct ContinueAnswer {
  const char* typed;  ///< the line typed, without its LF
  bool goesOn;        ///< true: a further cycle follows
};

/// Shows the typed answer in test output.
void PrintTo(const ContinueAnswer& a, std::ostream* os) {
  *os << ::testing::PrintToString(a.typed);
}

/// Answers at the continue prompt that are numbers: nonzero goes on, zero or nothing ends.
class ContinueAnswerTest : public ConversionTest,
                           public ::testing::WithParamInterface<ContinueAnswer> {};

TEST_P(ContinueAnswerTest, NonzeroStartsAnotherCycleZeroEndsNormally) {
  const DataSet set = workedExampleDataSet();
  writeDataSet("abc", set);
  const ContinueAnswer answer = GetParam();
  const std::string typed = std::string(answer.typed) + "\n";

  RunResult result = run("abc\n" + typed + (answer.goesOn ? "abc\n0\n" : ""));

  const std::string cycle = cycleLines("abc", {1, 22, 2, 3});
  EXPECT_EQ(result.out, bannerLines() + cycle + (answer.goesOn ? cycle : ""));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), set.expectedTableFile());
}

INSTANTIATE_TEST_SUITE_P(Answers, ContinueAnswerTest,
                         ::testing::Values(ContinueAnswer{"1", true}, ContinueAnswer{"2", true},
                                           ContinueAnswer{"-1", true}, ContinueAnswer{"100", true},
                                           ContinueAnswer{"0", false}, ContinueAnswer{"", false},
                                           ContinueAnswer{"   ", false},
                                           ContinueAnswer{"0\r", false}));

}  // namespace
}  // namespace e2e
