/*
 * Checks reduceChannels, which finds the minimum of the first series, starting from 100, subtracts
 * it from both series and puts second minus first into column 3. The channels are changed in
 * place, and the rows of all but channels 25, 32, 39 and 46 are copied in order into the reduced
 * table. Tests with chosen values pin down single rules; the last one compares random tables, cell
 * by cell, with a plain version of the same steps.
 */
#include "driver/channel_reduction.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace ari2xls {
namespace {

class ChannelReductionTest : public ::testing::Test {
 protected:
  // Both series at `first` and `second` in every channel.
  void fill(float first, float second) {
    for (int i = 1; i <= kChannelCount; ++i) {
      channels.at(i, 1) = first;
      channels.at(i, 2) = second;
    }
  }
  ChannelTable channels;
  ReducedTable reduced;
  float minimum = 0.0f;
};

TEST_F(ChannelReductionTest, MinimumIsCappedAtOneHundred) {
  fill(150.5f, 200.0f);
  reduceChannels(channels, reduced, minimum);
  EXPECT_EQ(minimum, 100.0f);
  // No channel is below 100, so 100 itself is subtracted: 150.5 - 100 = 50.5, and the conversion
  // to an integer drops the half.
  EXPECT_EQ(reduced.at(1, 1), 50.5f);
  EXPECT_EQ(cellToInt16(reduced.at(1, 1)), 50);
}

TEST_F(ChannelReductionTest, MinimumAtAnExcludedChannelStillCounts) {
  fill(10.0f, 10.0f);
  // Channel 32 has no row in the reduced table, yet its -20 is what gets subtracted: 10 - (-20) =
  // 30 in the kept rows.
  channels.at(32, 1) = -20.0f;
  reduceChannels(channels, reduced, minimum);
  EXPECT_EQ(minimum, -20.0f);
  for (int n = 1; n <= kReducedChannelCount; ++n) EXPECT_EQ(reduced.at(n, 1), 30.0f) << n;
}

TEST_F(ChannelReductionTest, ShiftsAndDifferencesOneChannel) {
  fill(50.0f, 50.0f);
  channels.at(7, 1) = 10.0f;  // the minimum
  channels.at(5, 1) = 30.0f;
  channels.at(5, 2) = 45.5f;
  reduceChannels(channels, reduced, minimum);
  EXPECT_EQ(reduced.at(5, 1), 20.0f);
  EXPECT_EQ(reduced.at(5, 2), 35.5f);
  EXPECT_EQ(reduced.at(5, 3), 15.5f) << "the difference does not depend on the minimum";
  EXPECT_EQ(cellToInt16(reduced.at(5, 2)), 35);
  EXPECT_EQ(cellToInt16(reduced.at(5, 3)), 15);
}

TEST_F(ChannelReductionTest, NanIsPassedOverByTheMinimumSearch) {
  fill(60.0f, 70.0f);
  // A comparison with NaN is false, so the search keeps the minimum it has. The NaN then spreads
  // to columns 1 and 3 of its own row, while column 2 is 70 - 40 = 30.
  channels.at(3, 1) = std::numeric_limits<float>::quiet_NaN();
  channels.at(4, 1) = 40.0f;
  reduceChannels(channels, reduced, minimum);
  EXPECT_EQ(minimum, 40.0f);
  EXPECT_TRUE(std::isnan(reduced.at(3, 1)));
  EXPECT_TRUE(std::isnan(reduced.at(3, 3)));
  EXPECT_EQ(reduced.at(3, 2), 30.0f);
}

TEST_F(ChannelReductionTest, ZeroLeftByTheReadingTakesPart) {
  fill(60.0f, 70.0f);
  channels.at(9, 1) = 0.0f;
  reduceChannels(channels, reduced, minimum);
  EXPECT_EQ(minimum, 0.0f);
  EXPECT_EQ(reduced.at(1, 1), 60.0f);
}

TEST_F(ChannelReductionTest, RowsHoldTheKeptChannelsInOrder) {
  for (int i = 1; i <= kChannelCount; ++i) {
    // The channel number is part of the value, so a row shows which channel it was copied from.
    // Channel 26 gives 1026 - 100 = 926 and belongs in row 25.
    channels.at(i, 1) = 1000.0f + static_cast<float>(i);
    channels.at(i, 2) = 2000.0f + static_cast<float>(i);
  }
  reduceChannels(channels, reduced, minimum);
  EXPECT_EQ(minimum, 100.0f);
  const struct {
    int row;
    int channel;
  } rows[] = {{1, 1},   {24, 24}, {25, 26}, {30, 31}, {31, 33},
              {36, 38}, {37, 40}, {42, 45}, {43, 47}, {60, 64}};
  for (const auto& r : rows) {
    EXPECT_EQ(reduced.at(r.row, 1), 900.0f + static_cast<float>(r.channel)) << r.row;
    EXPECT_EQ(reduced.at(r.row, 2), 1900.0f + static_cast<float>(r.channel)) << r.row;
    EXPECT_EQ(reduced.at(r.row, 3), 1000.0f) << r.row;
  }
}

TEST_F(ChannelReductionTest, SubtractionRoundsToSinglePrecision) {
  fill(100.0f, 100.0f);
  channels.at(1, 1) = -1.0f;
  channels.at(1, 2) = 16777216.0f;  // 2^24: 2^24 + 1 is no float and rounds to even
  reduceChannels(channels, reduced, minimum);
  EXPECT_EQ(minimum, -1.0f);
  // 2^24 - (-1) is rounded in both column 3 and column 2, so the added 1 is lost.
  EXPECT_EQ(reduced.at(1, 3), 16777216.0f);
  EXPECT_EQ(reduced.at(1, 2), 16777216.0f);
  EXPECT_EQ(reduced.at(1, 1), 0.0f);
}

TEST_F(ChannelReductionTest, OverflowGivesAnInfinity) {
  fill(100.0f, 100.0f);
  channels.at(2, 1) = -3.0e38f;
  channels.at(2, 2) = 3.0e38f;
  reduceChannels(channels, reduced, minimum);
  // 3.0e38 + 3.0e38 is beyond the largest float, about 3.4e38.
  EXPECT_EQ(reduced.at(2, 3), std::numeric_limits<float>::infinity());
}

TEST_F(ChannelReductionTest, EveryCellIsThatOfTheChannelByChannelSteps) {
  // Random tables with NaNs, infinities, signed zeros and values around the minimum's start, so
  // that the order of the minimum search and of the kept channels shows in every cell. Each
  // round draws from the kinds from `lowestKind` on: the later rounds hold no value below 0, or
  // none below 100, so that a zero point of either zero, of a value near 100 or of 100 itself
  // comes about as often as a negative one.
  const float kinds[] = {-std::numeric_limits<float>::infinity(),
                         -3.0e38f,
                         -0.0f,
                         0.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::nextafter(100.0f, 0.0f),
                         100.0f,
                         std::numeric_limits<float>::infinity()};
  constexpr int kKinds = 8;
  // The fixed seed gives the same tables on each run, so a failure can be repeated.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-500.0f, 500.0f);
  for (int round = 0; round < 400; ++round) {
    const int lowestKind = round % 4 == 0 ? 0 : round % 4 == 1 ? 2 : round % 4 == 2 ? 4 : 5;
    const float lowestValue = lowestKind < 2 ? -500.0f : lowestKind < 5 ? 0.0f : 100.0f;
    // Draws below kKinds pick a special value, and those from 8 to 15 an ordinary one. kKinds must
    // therefore match the length of kinds.
    std::uniform_int_distribution<int> pick(lowestKind, 2 * kKinds - 1);
    ChannelTable expected;
    for (int i = 1; i <= kChannelCount; ++i) {
      // Column 3 gets random content too, which shows that the reduction overwrites it.
      for (int k = 1; k <= 3; ++k) {
        const int kind = pick(random);
        const float drawn = value(random);
        // An ordinary value under the round's floor is lifted just above it: with floor 100, a
        // drawn -37 becomes 101.5.
        channels.at(i, k) =
            kind < kKinds ? kinds[kind] : (drawn < lowestValue ? lowestValue + 1.5f : drawn);
        expected.at(i, k) = channels.at(i, k);
      }
    }
    // The steps one channel at a time.
    float expectedMinimum = kMinimumStart;
    for (int i = 1; i <= kChannelCount; ++i) {
      // With <= a later equal value replaces an earlier one, so among zeros the last one decides
      // the sign of the minimum. That sign shows in the cells: -0.0 - 0.0 is -0.0, but -0.0 -
      // (-0.0) is 0.0.
      if (expected.at(i, 1) <= expectedMinimum) expectedMinimum = expected.at(i, 1);
    }
    for (int i = 1; i <= kChannelCount; ++i) {
      // The difference is taken from the values as read. Taken after the shift it could differ
      // through rounding or infinities.
      expected.at(i, 3) = expected.at(i, 2) - expected.at(i, 1);
      expected.at(i, 1) = expected.at(i, 1) - expectedMinimum;
      expected.at(i, 2) = expected.at(i, 2) - expectedMinimum;
    }
    reduceChannels(channels, reduced, minimum);

    // Comparing bits tells -0.0 from 0.0, which == does not. Two NaNs count as the same whatever
    // their bits.
    const auto same = [](float a, float b) {
      return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) ||
             (std::isnan(a) && std::isnan(b));
    };
    EXPECT_TRUE(same(minimum, expectedMinimum)) << minimum << " " << expectedMinimum;
    int n = 0;
    for (int i = 1; i <= kChannelCount; ++i) {
      // n counts the kept channels so far and so is the reduced row of channel i: channel 26 goes
      // to row 25, channel 64 to row 60.
      const bool kept = i != 25 && i != 32 && i != 39 && i != 46;
      n += kept ? 1 : 0;
      for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(same(channels.at(i, k), expected.at(i, k))) << "channel " << i << " " << k;
        if (kept) {
          ASSERT_TRUE(same(reduced.at(n, k), expected.at(i, k))) << "row " << n << " " << k;
        }
      }
    }
    ASSERT_EQ(n, kReducedChannelCount);
  }
}

}  // namespace
}  // namespace ari2xls
