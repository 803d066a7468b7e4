#include "batch/progress_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/batch_conversion.h"

namespace ari2xls {
namespace {

TEST(ProgressLineTest, DoneOfTotalRateAndTimeLeftWithinTheWidth) {
  EXPECT_EQ(progressLine(0, 4, 0.0, 40), "[................]  0/4  -/s  -:-- left");
  EXPECT_EQ(progressLine(2, 4, 4.0, 40), "[#######.......]  2/4  0.5/s  0:04 left");
  EXPECT_EQ(progressLine(1000, 2000, 2.0, 60),
            "[##############..............]  1000/2000  500/s  0:02 left");
  EXPECT_EQ(progressLine(1, 7201, 1.0, 50), "[..................]  1/7201  1.0/s  2:00:00 left");
  EXPECT_EQ(progressLine(4, 4, 2.0, 40), "[##############]  4/4  2.0/s  0:00 left");
  // The last column stays free; a narrow terminal gets the counts alone.
  for (std::size_t width : {1u, 20u, 40u, 200u}) {
    EXPECT_EQ(progressLine(3, 2000, 1.0, width).size(), width - 1) << width;
  }
}

TEST(GroupedCountTest, CommasBetweenGroupsOfThree) {
  EXPECT_EQ(groupedCount(0), "0");
  EXPECT_EQ(groupedCount(999), "999");
  EXPECT_EQ(groupedCount(1204), "1,204");
  EXPECT_EQ(groupedCount(1234567), "1,234,567");
}

}  // namespace
}  // namespace ari2xls
