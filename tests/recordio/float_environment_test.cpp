#include "recordio/float_environment.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>

namespace ari2xls {
namespace {

class FloatEnvironmentTest : public ::testing::Test {
 protected:
  void TearDown() override { std::fesetenv(FE_DFL_ENV); }
};

TEST_F(FloatEnvironmentTest, ResetsRoundingFlagsAndTraps) {
  // Leave the environment as unlike the wanted one as possible (a raised flag whose trap is
  // enabled would fire at once, so the two sets are kept apart).
  std::feraiseexcept(FE_UNDERFLOW | FE_INEXACT);
  std::fesetround(FE_UPWARD);
#if defined(__GLIBC__)
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif

  setFloatEnvironment();

  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
#if defined(__GLIBC__)
  EXPECT_EQ(fegetexcept(), 0);
#endif
}

TEST_F(FloatEnvironmentTest, ConditionsGiveDefaultResultsWithoutTrapping) {
#if defined(__GLIBC__)
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
#endif
  setFloatEnvironment();

  volatile double inf = std::numeric_limits<double>::infinity();
  volatile double zero = 0.0;
  volatile double one = 1.0;
  volatile double huge = DBL_MAX;
  volatile double tiny = DBL_MIN;

  volatile double invalid = inf - inf;
  EXPECT_TRUE(std::isnan(invalid));
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_TRUE(std::signbit(invalid));  // the processor's default NaN
#endif
  EXPECT_TRUE(std::isnan(zero * inf));
  EXPECT_EQ(one / zero, inf);
  EXPECT_EQ(-huge * 2.0, -inf);
  volatile double denormal = tiny / 1024.0;
  EXPECT_GT(denormal, 0.0);
  EXPECT_EQ(std::fpclassify(denormal), FP_SUBNORMAL);
  // Ties go to even: 1 + 2^-53 lies halfway between 1 and the next double.
  volatile double halfway = std::ldexp(1.0, -53);
  EXPECT_EQ(one + halfway, 1.0);
  EXPECT_NE(std::fetestexcept(FE_INVALID), 0);  // raised quietly, not trapped
}

}  // namespace
}  // namespace ari2xls
