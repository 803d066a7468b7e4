#include "recordio/bounded_numeric_token.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "recordio/fatal_io_error.h"
#include "recordio/free_form_reader.h"
#include "recordio/unit_table.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::FakeConsole;
using testing::MemoryFileSystem;

constexpr std::string_view kRawName = "d:\\data\\map\\abc.ari";

// Reads tokens as the raw channel file's first value, the way a data file is read.
class BoundedNumericTokenTest : public ::testing::Test {
 protected:
  // What one item of `kind` ('i' a 16-bit integer, 'r' a real) takes from `token`: its value
  // (a real as its bits), or the error number. A small `readChunk` makes every token longer than
  // it pass the unit's window in pieces, so that the bounded form is what is converted.
  std::string outcome(const std::string& token, char kind, std::size_t readChunk) {
    files.files[std::string(kRawName)].bytes = token + "\n";
    files.readChunk = readChunk;
    units.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld);
    int16_t integer = 0;
    float real = 0.0f;
    std::string result;
    try {
      FreeFormReader reader(units);
      reader.startStatement(kRawChannelUnit);
      kind == 'i' ? reader.readInt16(integer) : reader.readReal32(real);
      reader.finishStatement();
      if (kind == 'i') {
        result = std::to_string(integer);
      } else {
        uint32_t bits;
        std::memcpy(&bits, &real, sizeof bits);
        result = "bits " + std::to_string(bits);
      }
    } catch (const FatalIoError& e) {
      result = "error " + std::to_string(e.number);
    }
    units.closeUnit(kRawChannelUnit);
    return result;
  }

  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units{files, console};
};

// A token of random structure, well formed or not: signs, digits (some runs long or all zero),
// periods, exponent letters.
std::string randomToken(std::mt19937& random) {
  auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  auto digits = [&](int most) {
    std::string run;
    int length = std::uniform_int_distribution<int>(0, chance(10) ? 3000 : most)(random);
    bool zeros = chance(30);
    for (int i = 0; i < length; ++i) {
      run.push_back(
          zeros ? '0' : static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random)));
    }
    return run;
  };
  std::string token;
  if (chance(40)) token.push_back(chance(50) ? '-' : '+');
  token += digits(25);
  if (chance(50)) token += "." + digits(25);
  if (chance(50)) {
    token.push_back("eEdDqQ"[std::uniform_int_distribution<int>(0, 5)(random)]);
    if (chance(50)) token.push_back(chance(50) ? '-' : '+');
    token += digits(4);
  } else if (chance(20)) {
    token.push_back(chance(50) ? '-' : '+');
    token += digits(3);
  }
  // Now and then a character where none belongs.
  if (chance(10)) {
    token.insert(std::uniform_int_distribution<std::size_t>(0, token.size())(random), 1,
                 "+-.e"[std::uniform_int_distribution<int>(0, 3)(random)]);
  }
  return token.empty() ? "0" : token;
}

TEST_F(BoundedNumericTokenTest, TokensReadInPiecesConvertAsWholeOnes) {
  std::vector<std::string> tokens = {
      "0",
      "-0",
      "+0",
      "00000000000000000007",
      "-000.000",
      "12.5",
      ".5",
      "5.",
      "1e",
      "1E+3",
      "1.5-3",
      "2+3",
      "1-2",
      "5-0",
      "1-2e3",
      "1e5.",
      "1e3.2",
      "32767",
      "32768",
      "-32768",
      "32768.0",
      "40000.0",
      "3.7",
      "-3.7",
      "1e39",
      "-1e39",
      "1e-50",
      "3.4028235e38",
      "1.17549435e-38",
      "1.401298464e-45",
      "7.006e-46",
      "1q2",
      "1d-2",
      std::string(5000, '9'),
      "0." + std::string(5000, '0') + "1",
      std::string(900, '1') + ".5",
      "1." + std::string(900, '0') + "1e-5",
      std::string(3000, '0') + "123e" + std::string(40, '0') + "2",
      "1e" + std::string(30, '9'),
      "1e-" + std::string(30, '9'),
      "0e" + std::string(30, '9'),
  };
  std::mt19937 random(20261220);
  for (int i = 0; i < 2000; ++i) tokens.push_back(randomToken(random));
  for (const std::string& token : tokens) {
    for (char kind : {'i', 'r'}) {
      EXPECT_EQ(outcome(token, kind, 3), outcome(token, kind, std::size_t(-1)))
          << kind << " " << token.substr(0, 80) << (token.size() > 80 ? "..." : "");
    }
  }
}

TEST_F(BoundedNumericTokenTest, LongTokensReadToTheCorrectlyRoundedValue) {
  std::mt19937 random(4711);
  std::vector<std::string> tokens;
  for (int i = 0; i < 40; ++i) {
    // Up to 300,000 digits, far beyond the unit's window, with the period anywhere.
    int length = std::uniform_int_distribution<int>(70'000, 300'000)(random);
    int point = std::uniform_int_distribution<int>(0, 40)(random);
    std::string token = i % 2 == 0 ? "-" : "";
    for (int k = 0; k < length; ++k) {
      if (k == point) token.push_back('.');
      token.push_back(static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random)));
    }
    // Within the range of normal floats, where std::from_chars gives a value.
    token += "e" + std::to_string(std::uniform_int_distribution<int>(-30, 30)(random) - point);
    tokens.push_back(token);
  }
  // Exactly halfway between two floats, and then the slightest bit above it far behind: the
  // digit that decides the rounding lies beyond everything kept.
  for (float below : {1.0f, 3.0f, 16777216.0f, 1e-30f}) {
    float above = std::nextafter(below, 2 * below + 1);
    char midpoint[1100];
    std::snprintf(midpoint, sizeof midpoint, "%.1000e", (double(below) + double(above)) / 2);
    std::string text = midpoint;
    std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    while (mantissa.back() == '0') mantissa.pop_back();
    const std::string exponent = text.substr(e);
    tokens.push_back(mantissa + std::string(100'000, '0') + exponent);
    tokens.push_back(mantissa + std::string(100'000, '0') + "1" + exponent);
  }
  for (const std::string& token : tokens) {
    float expected = 0.0f;
    std::from_chars_result parsed =
        std::from_chars(token.data(), token.data() + token.size(), expected);
    ASSERT_EQ(parsed.ptr, token.data() + token.size());
    ASSERT_EQ(parsed.ec, std::errc());
    uint32_t bits;
    std::memcpy(&bits, &expected, sizeof bits);
    EXPECT_EQ(outcome(token, 'r', std::size_t(-1)), "bits " + std::to_string(bits))
        << token.substr(0, 40) << "... (" << token.size() << " bytes)";
  }
}

TEST_F(BoundedNumericTokenTest, LongIntegerTokensKeepTheirValueOrTheirRefusal) {
  const std::string zeros(200'000, '0');
  const struct {
    std::string token;
    std::string expected;
  } cases[] = {
      {zeros + "1234", "1234"},
      {"-" + zeros + "32768", "-32768"},
      {zeros + "32768", "error 64"},
      {"1" + zeros, "error 64"},
      {"12." + std::string(200'000, '9'), "13"},  // the double nearest to it is 13
      {zeros + "5-0", "error 64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.token, 'i', std::size_t(-1)), c.expected) << c.token.substr(0, 20);
  }
}

TEST(BoundedNumericTokenTextTest, IsShortWhateverTheToken) {
  BoundedNumericToken token;
  token.append('-');
  for (int i = 0; i < 1'000'000; ++i) token.append(static_cast<char>('1' + i % 9));
  token.append('e');
  for (int i = 0; i < 1000; ++i) token.append('9');
  EXPECT_LE(token.text().size(), 850u);
  EXPECT_EQ(token.text().substr(0, 4), "-123");
}

}  // namespace
}  // namespace ari2xls
