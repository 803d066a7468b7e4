#include "recordio/real_token.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ari2xls {
namespace {

struct FloatCase {
  std::string token;
  float expected;  // compared bit for bit, so that the sign of a zero counts
};

// The midpoint between the largest float and 2^128, written out exactly.
const std::string kAboveMaxMidpoint = "340282356779733661637539395458142568448";
// The midpoint between 0 and the smallest denormal, 2^-150, written out exactly.
const std::string kDenormalMidpoint =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
    "094181060791015625e-46";
// The midpoint between 1 and the next float, 1 + 2^-24, written out exactly.
const std::string kOneMidpoint = "1.000000059604644775390625";

TEST(RealTokenTest, WrittenFormsOfOneValueAgree) {
  const FloatCase cases[] = {
      {"1.5E+02", 150.0f}, {"1.5D2", 150.0f},   {"150", 150.0f},      {"1.5+2", 150.0f},
      {"1.5q2", 150.0f},   {"+150", 150.0f},    {"15000e-2", 150.0f}, {"150.", 150.0f},
      {".15e3", 150.0f},   {"1.5d+02", 150.0f}, {"1E", 1.0f},         {"-2.5E", -2.5f},
      {"1.5-3", 1.5e-3f},  {"2+3", 2000.0f},    {"-.5", -0.5f},       {"0.1", 0.1f},
  };
  for (const FloatCase& c : cases) {
    std::optional<float> value = realTokenToFloat(c.token);
    ASSERT_TRUE(value.has_value()) << c.token;
    EXPECT_EQ(std::bit_cast<uint32_t>(*value), std::bit_cast<uint32_t>(c.expected)) << c.token;
  }
}

TEST(RealTokenTest, RoundsCorrectlyToSinglePrecision) {
  const float denormalMin = std::ldexp(1.0f, -149);
  const FloatCase cases[] = {
      // Ties go to the even neighbour; anything beyond a tie goes away from it.
      {"16777217", 16777216.0f},
      {"16777219", 16777220.0f},
      {"16777217.00000000000000000000000000001", 16777218.0f},
      {"8388608.5", 8388608.0f},
      {"8388609.5", 8388610.0f},
      {kOneMidpoint, 1.0f},
      {kOneMidpoint + "1", 1.0000001f},
      // A tie decided only by a digit far beyond the first 800.
      {kOneMidpoint + std::string(900, '0') + "1", 1.0000001f},
      {kOneMidpoint + std::string(900, '0'), 1.0f},
      // The top of the range.
      {"3.4028234663852886e38", FLT_MAX},
      {"3.40282356e38", FLT_MAX},
      {"340282356779733661637539395458142568447", FLT_MAX},
      // The bottom: normals, denormals, signed zeros.
      {"1.17549435e-38", FLT_MIN},
      {"1.4e-45", denormalMin},
      {"-1.4e-45", -denormalMin},
      {kDenormalMidpoint, 0.0f},
      {"7.0064923216240854e-46", denormalMin},
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"-0", -0.0f},
      {"0e99999999999999999999", 0.0f},
      {"1e-99999999999999999999", 0.0f},
      // Long digit strings and exponents.
      {"0." + std::string(5000, '0') + "1e5001", 1.0f},
      {"1" + std::string(1000, '0') + "e-1000", 1.0f},
      {std::string(3000, '0') + "150", 150.0f},
      {"1e0000000000000000000000000002", 100.0f},
  };
  for (const FloatCase& c : cases) {
    std::optional<float> value = realTokenToFloat(c.token);
    ASSERT_TRUE(value.has_value()) << c.token.substr(0, 60);
    EXPECT_EQ(std::bit_cast<uint32_t>(*value), std::bit_cast<uint32_t>(c.expected))
        << c.token.substr(0, 60) << " gives " << *value;
  }
}

TEST(RealTokenTest, MagnitudeAboveTheRangeIsNoValue) {
  for (std::string token :
       {kAboveMaxMidpoint, std::string("3.4028236e38"), std::string("1e39"), std::string("-1e39"),
        std::string("1e99999999999999999999"), "0." + std::string(100, '0') + "1e140"}) {
    EXPECT_FALSE(realTokenToFloat(token).has_value()) << token;
  }
}

TEST(RealTokenTest, FormsThatAreNotNumbersAreNoValue) {
  for (const char* token : {"", "+", ".", "1E+", "1-", "E5", "1E5.3", "1-2-3", "1.5-3.2", "1e5e",
                            "1.2.3", "--1", "1-2E3", "1e5+", "1 ", "0x10", "inf", "nan"}) {
    EXPECT_FALSE(realTokenToFloat(token).has_value()) << token;
  }
}

TEST(RealTokenTest, DoublePrecisionFollowsTheSameRules) {
  EXPECT_EQ(realTokenToDouble("2.9"), 2.9);
  EXPECT_EQ(realTokenToDouble("-3.7D0"), -3.7);
  EXPECT_EQ(realTokenToDouble("1.5+2"), 150.0);
  EXPECT_EQ(realTokenToDouble("4.9e-324"), std::ldexp(1.0, -1074));
  EXPECT_TRUE(std::signbit(*realTokenToDouble("-1e-400")));
  EXPECT_EQ(realTokenToDouble("1e39"), 1e39) << "beyond single range, within double range";
  EXPECT_FALSE(realTokenToDouble("1e309").has_value());
  EXPECT_FALSE(realTokenToDouble("1-2-3").has_value());
}

}  // namespace
}  // namespace ari2xls

namespace ari2xls {
namespace {

// Short tokens take a quicker path than long ones; both must give the correctly rounded value,
// which std::from_chars computes for the same text.
TEST(RealTokenTest, ShortTokensAgreeWithTheCorrectlyRoundedConversion) {
  std::mt19937_64 random(20261220);
  for (int i = 0; i < 200000; ++i) {
    std::string token;
    if (random() % 4 == 0) token += '-';
    int digits = 1 + static_cast<int>(random() % 9);
    int period = static_cast<int>(random() % (digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
      if (d == period) token += '.';
      token += static_cast<char>('0' + random() % 10);
    }
    if (random() % 3 == 0) token += "e" + std::to_string(static_cast<int>(random() % 25) - 12);
    float expected = 0;
    std::from_chars(token.data(), token.data() + token.size(), expected);
    double expectedDouble = 0;
    std::from_chars(token.data(), token.data() + token.size(), expectedDouble);
    std::optional<float> f = realTokenToFloat(token);
    std::optional<double> d = realTokenToDouble(token);
    ASSERT_TRUE(f && d) << token;
    ASSERT_EQ(std::bit_cast<uint32_t>(*f), std::bit_cast<uint32_t>(expected)) << token;
    ASSERT_EQ(std::bit_cast<uint64_t>(*d), std::bit_cast<uint64_t>(expectedDouble)) << token;
  }
}

}  // namespace
}  // namespace ari2xls

namespace ari2xls {
namespace {

// A random plain decimal token of 1 to 18 digits: an optional sign, a period anywhere or none.
std::string randomPlainToken(std::mt19937_64& random) {
  std::string token;
  if (random() % 3 == 0) token += random() % 2 ? '-' : '+';
  int digits = 1 + static_cast<int>(random() % (random() % 2 ? 7 : 18));
  int period = static_cast<int>(random() % (digits + 2)) - 1;
  for (int d = 0; d <= digits; ++d) {
    if (d == period) token += '.';
    if (d < digits) token += static_cast<char>('0' + random() % 10);
  }
  return token;
}

// The plain decimal path must give what the whole token's conversion gives, for float and double,
// including the tokens too long for one exact operation.
TEST(RealTokenTest, PlainDecimalsConvertAsTheirTokens) {
  std::mt19937_64 random(20261221);
  for (int i = 0; i < 200000; ++i) {
    const std::string token = randomPlainToken(random);
    PlainDecimal plain;
    ASSERT_EQ(scanPlainDecimal(token + " 1", plain), token.size()) << token;
    EXPECT_EQ(plain.period, token.find('.') != std::string::npos) << token;
    std::optional<float> f = realTokenToFloat(token);
    std::optional<double> d = realTokenToDouble(token);
    ASSERT_TRUE(f && d) << token;
    ASSERT_EQ(std::bit_cast<uint32_t>(plainDecimalToFloat(plain)), std::bit_cast<uint32_t>(*f))
        << token;
    ASSERT_EQ(std::bit_cast<uint64_t>(plainDecimalToDouble(plain)), std::bit_cast<uint64_t>(*d))
        << token;
  }
}

TEST(RealTokenTest, PlainDecimalScanStopsWhereThePlainFormEnds) {
  PlainDecimal plain;
  // Tokens of other forms are left whole to the general conversion (0), or their plain start
  // is found and the rest is for the caller to judge.
  EXPECT_EQ(scanPlainDecimal("", plain), 0u);
  EXPECT_EQ(scanPlainDecimal("+", plain), 0u);
  EXPECT_EQ(scanPlainDecimal("-.", plain), 0u);
  EXPECT_EQ(scanPlainDecimal(".T.", plain), 0u);
  EXPECT_EQ(scanPlainDecimal("e5", plain), 0u);
  EXPECT_EQ(scanPlainDecimal("1234567890.123456789", plain), 0u);
  EXPECT_EQ(scanPlainDecimal("1234567890.123456789", plain), 0u);
  EXPECT_EQ(scanPlainDecimal("1.5e3", plain), 3u);
  EXPECT_EQ(scanPlainDecimal("1.5+3", plain), 3u);
  EXPECT_EQ(scanPlainDecimal("1.2.3", plain), 3u);
  EXPECT_EQ(scanPlainDecimal("3*4", plain), 1u);
  EXPECT_EQ(scanPlainDecimal("-.5,", plain), 3u);
  EXPECT_EQ(plain.digits, 5u);
  EXPECT_EQ(plain.fractionDigits, 1);
  EXPECT_TRUE(plain.period && plain.negative);
  EXPECT_EQ(scanPlainDecimal("-0.0", plain), 4u);
  EXPECT_EQ(std::bit_cast<uint32_t>(plainDecimalToFloat(plain)), std::bit_cast<uint32_t>(-0.0f));
}

// The scan of eight bytes at once must find what the byte-by-byte scan finds wherever the token
// ends among them, and leave the rest to it: checked on every string of six bytes of an
// alphabet that holds each kind of byte the two scans tell apart (digits, period, signs, the
// bytes either side of the digits, a blank, a letter, a NUL and a byte with its high bit), then
// on random strings of eight.
TEST(RealTokenTest, ShortScanFindsWhatThePlainScanFinds) {
  const std::string_view kAlphabet("0159.-+/: e\0\xb9", 13);
  auto check = [](const char(&bytes)[8]) {
    PlainDecimal whole;
    PlainDecimal quick;
    const std::size_t length = scanPlainDecimal(std::string_view(bytes, 8), whole);
    const std::size_t quickLength = scanShortPlainDecimal(bytes, quick);
    // Made only for a message, when a check fails.
    auto shown = [&bytes] { return ::testing::PrintToString(std::string(bytes, 8)); };
    if (length == 0 || length == 8) {
      ASSERT_EQ(quickLength, 0u) << shown();
      return;
    }
    ASSERT_EQ(quickLength, length) << shown();
    EXPECT_EQ(quick.digits, whole.digits) << shown();
    EXPECT_EQ(quick.fractionDigits, whole.fractionDigits) << shown();
    EXPECT_EQ(quick.period, whole.period) << shown();
    EXPECT_EQ(quick.negative, whole.negative) << shown();
  };
  const std::size_t n = kAlphabet.size();
  char bytes[8] = {};
  for (std::size_t code = 0; code < n * n * n * n * n * n; ++code) {
    std::size_t rest = code;
    for (int i = 0; i < 6; ++i, rest /= n) bytes[i] = kAlphabet[rest % n];
    // The last two bytes: digits, which make the tokens that reach them ones to leave alone.
    bytes[6] = bytes[7] = '7';
    check(bytes);
    if (::testing::Test::HasFailure()) return;
  }
  std::mt19937_64 random(20261220);
  for (int i = 0; i < 1000000; ++i) {
    for (char& byte : bytes) byte = kAlphabet[random() % n];
    check(bytes);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace ari2xls
