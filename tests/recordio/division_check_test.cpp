/*
 * Passes when the division check returns without throwing on the machine running it.
 */
#include "recordio/division_check.h"

#include <gtest/gtest.h>

namespace ari2xls {
namespace {

TEST(DivisionCheckTest, CorrectDivisionShowsNothing) { EXPECT_NO_THROW(checkDivisionFlaw()); }

}  // namespace
}  // namespace ari2xls
