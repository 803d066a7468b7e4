#include "recordio/free_form_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "recordio/fatal_io_error.h"
#include "recordio/real_token.h"
#include "recordio/unit_table.h"
#include "support/failure_of.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using testing::failureOf;

using namespace std::string_literals;
using testing::FakeConsole;
using testing::MemoryFileSystem;

constexpr std::string_view kRawName = "d:\\data\\map\\abc.ari              ";
constexpr std::string_view kRawFull = "d:\\data\\map\\abc.ari";
constexpr std::size_t kFieldLength = 12;

// What items hold before a statement, so that an unchanged item shows.
constexpr int16_t kUnsetInt = -999;
constexpr float kUnsetReal = -999.0f;
constexpr char kUnsetText = '?';
// Written in place of an expected value: the item keeps what it held.
const std::string kUnchanged = "-";

// A text field of the test's length holding `text` blank-padded.
std::string field(std::string text) {
  text.resize(kFieldLength, ' ');
  return text;
}

std::string show(int16_t value) { return std::to_string(value); }
std::string show(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);  // nine digits tell every float apart
  return text;
}

// Reads the `count` real items from `first` on as one sequence, spaced out in memory, and
// checks that the elements between them are left alone.
void readRealSequence(FreeFormReader& reader, float* first, std::size_t count) {
  constexpr std::ptrdiff_t kStride = 3;
  std::vector<float> spaced(count * kStride, kUnsetReal);
  // Copied back even when the statement fails, as the items would have been stored.
  struct CopyBack {
    std::vector<float>& spaced;
    float* first;
    std::size_t count;
    ~CopyBack() {
      for (std::size_t i = 0; i < count; ++i) {
        first[i] = spaced[i * kStride];
        EXPECT_EQ(spaced[i * kStride + 1], kUnsetReal);
        EXPECT_EQ(spaced[i * kStride + 2], kUnsetReal);
      }
    }
  } copyBack{spaced, first, count};
  reader.readReal32(StridedItems<float>{spaced.data(), count, kStride});
}

// Reads the items of one statement, one per letter of `kinds`, into `ints`, `reals` and `texts`
// at the letters' places, and finishes the statement.
void readStatementItems(FreeFormReader& reader, std::string_view kinds, bool sequences,
                        std::vector<int16_t>& ints, std::vector<float>& reals,
                        std::vector<std::array<char, kFieldLength>>& texts) {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    switch (kinds[i]) {
      case 'i':
        reader.readInt16(ints[i]);
        break;
      case 'r': {
        const std::size_t run = std::min(kinds.find_first_not_of('r', i), kinds.size()) - i;
        if (run == 1 || !sequences) {
          reader.readReal32(reals[i]);
        } else {
          readRealSequence(reader, &reals[i], run);
          i += run - 1;
        }
        break;
      }
      default:
        reader.readText(texts[i]);
        break;
    }
  }
  reader.finishStatement();
}

// Runs one statement on `unit` with one item per letter of `kinds` (i 16-bit integer, r real,
// t text of kFieldLength) and shows what each item holds afterwards. Several real items in a
// row are read as one sequence unless `sequences` is false. With `failure`, a failure that ends
// the statement is stored there, and the items show what they hold when it ends.
std::vector<std::string> readItems(UnitTable& units, int unit, std::string_view kinds,
                                   bool sequences = true,
                                   std::optional<FatalIoError>* failure = nullptr) {
  std::vector<int16_t> ints(kinds.size(), kUnsetInt);
  std::vector<float> reals(kinds.size(), kUnsetReal);
  std::vector<std::array<char, kFieldLength>> texts(kinds.size());
  for (auto& text : texts) text.fill(kUnsetText);
  FreeFormReader reader(units);
  try {
    reader.startStatement(unit);
    readStatementItems(reader, kinds, sequences, ints, reals, texts);
  } catch (const FatalIoError& e) {
    if (failure == nullptr) throw;
    *failure = e;
  }
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    switch (kinds[i]) {
      case 'i':
        shown.push_back(ints[i] == kUnsetInt ? kUnchanged : show(ints[i]));
        break;
      case 'r':
        shown.push_back(reals[i] == kUnsetReal ? kUnchanged : show(reals[i]));
        break;
      default: {
        std::string text(texts[i].begin(), texts[i].end());
        shown.push_back(text == std::string(kFieldLength, kUnsetText) ? kUnchanged : text);
        break;
      }
    }
  }
  return shown;
}

class FreeFormReaderTest : public ::testing::Test {
 protected:
  // Makes `bytes` the raw channel file and connects unit 8 to it.
  void openFile(const std::string& bytes) {
    units.closeUnit(kRawChannelUnit);
    files.files[std::string(kRawFull)].bytes = bytes;
    units.openUnit(kRawChannelUnit, kRawName, OpenStatus::kOld);
  }
  std::vector<std::string> readFile(const std::string& bytes, std::string_view kinds) {
    openFile(bytes);
    return readItems(units, kRawChannelUnit, kinds);
  }

  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units{files, console};
};

struct ReadCase {
  const char* name;
  std::string input;
  std::string kinds;
  std::vector<std::string> expected;
};

TEST_F(FreeFormReaderTest, ReadsValuesIntoItems) {
  const std::string x = field("x");
  const ReadCase cases[] = {
      // Separators.
      {"one per line", "1\n2\n3.5\n", "iir", {"1", "2", "3.5"}},
      {"several per line, blank lines", "\n  \n1 2\r\n\r\n\t3.5\n", "iir", {"1", "2", "3.5"}},
      {"commas", "1,2,3.5", "iir", {"1", "2", "3.5"}},
      {"commas with blanks and tabs", "1 ,\t2\t, 3.5", "iir", {"1", "2", "3.5"}},
      {"last line without line feed", "1\n2", "ii", {"1", "2"}},
      {"comma at the end of a line separates", "1,2,\n3", "iii", {"1", "2", "3"}},
      // Null values.
      {"two commas", "1,,3", "iii", {"1", "-", "3"}},
      {"two commas with a blank between", "1, ,3", "iii", {"1", "-", "3"}},
      {"three commas", "1,,,4", "iiii", {"1", "-", "-", "4"}},
      {"comma first in the statement", ",5", "ii", {"-", "5"}},
      {"two commas first", ",,5", "iii", {"-", "-", "5"}},
      {"null after a null comma with a blank between", ", ,5", "iii", {"-", "-", "5"}},
      {"null, then blanks, then a null", "1,, ,4", "iiii", {"1", "-", "-", "4"}},
      {"comma right after an asterisk", "ab*,cd", "tt", {field("ab*"), "-"}},
      {"comma first on a line after a value", "5\n,6", "iii", {"5", "-", "6"}},
      {"comma first on a line after a comma", "5,\n,6", "iii", {"5", "-", "6"}},
      {"comma after blanks first on a line", "5\n  ,6", "iii", {"5", "-", "6"}},
      {"nulls keep every kind of item", ",,,7", "irti", {"-", "-", "-", "7"}},
      // Repeat counts.
      {"r*c", "3*7 9", "iiii", {"7", "7", "7", "9"}},
      {"r* then a blank", "3* 9", "iiii", {"-", "-", "-", "9"}},
      {"r* at the end of the record", "3*\n9", "iiii", {"-", "-", "-", "9"}},
      {"r* takes one comma", "2*,9", "iii", {"-", "-", "9"}},
      {"r*c then a comma", "2*5,9", "iii", {"5", "5", "9"}},
      {"r*c over kinds of items", "2*1.5 4", "rir", {"1.5", "1", "4"}},
      {"r*c of exponent forms", "2*1.5e1 2*-25D-1", "rrir", {"15", "15", "-2", "-2.5"}},
      {"signed r", "+2*3 9", "iii", {"3", "3", "9"}},
      {"r*c logical", "2*T f", "iri", {"-1", "-1", "0"}},
      {"r*c with leading zeros", "0002*6", "ii", {"6", "6"}},
      {"r*c left over at the end", "5*1", "ii", {"1", "1"}},
      {"r*/ acts as a slash", "1 3*/ 4", "iii", {"1", "-", "-"}},
      {"r*c quoted text", "2*'ab' cd", "ttt", {field("ab"), field("ab"), field("cd")}},
      {"r* for text items", "2* cd", "ttt", {"-", "-", field("cd")}},
      // The slash.
      {"slash after a value", "5/ 6 7", "iii", {"5", "-", "-"}},
      {"slash after a comma", "5,/", "iii", {"5", "-", "-"}},
      {"slash first", "/5", "rt", {"-", "-"}},
      {"slash stops the reading", "5/\n", "iii", {"5", "-", "-"}},
      // Quoted text.
      {"doubled apostrophe", "'it''s'", "t", {field("it's")}},
      {"doubled quotation mark", "\"a\"\"b\"", "t", {field("a\"b")}},
      {"the other delimiter is data", "'a\"b' \"c'd\"", "tt", {field("a\"b"), field("c'd")}},
      {"over record boundaries", "'ab\r\n\ncd'", "t", {field("abcd")}},
      {"separators inside", "'a, b/c'", "t", {field("a, b/c")}},
      {"empty", "'' x", "tt", {field(""), x}},
      {"delimiter at a line end closes", "'ab'\n'cd'", "tt", {field("ab"), field("cd")}},
      {"cut to the field", "'abcdefghijklmn'", "t", {field("abcdefghijkl")}},
      {"then a number", "'x',5", "ti", {x, "5"}},
      // Unquoted text.
      {"ends at a comma", "abc,def", "tt", {field("abc"), field("def")}},
      {"ends at a slash", "abc/def", "tt", {field("abc"), "-"}},
      {"ends at a tab", "abc\tdef", "tt", {field("abc"), field("def")}},
      {"ends at a NUL", "ab\0cd"s, "tt", {field("ab"), field("\0cd"s)}},
      {"cut to the field", "abcdefghijklmn", "t", {field("abcdefghijkl")}},
      {"exactly the field", "abcdefghijkl", "t", {field("abcdefghijkl")}},
      {"periods, parentheses, T and F mean nothing", "T.(f)*", "t", {field("T.(f)*")}},
      {"digits not followed by an asterisk", "12ab3*", "t", {field("12ab3*")}},
      {"digits alone", "123", "t", {field("123")}},
      {"bytes as they are", "\x82\xa0\x82\xa2\xff", "t", {field("\x82\xa0\x82\xa2\xff")}},
      {"an asterisk first", "*ab", "t", {field("*ab")}},
      // Logical tokens.
      {"letters", "T F t f", "iiii", {"-1", "0", "-1", "0"}},
      {"into reals", "T f", "rr", {"-1", "0"}},
      {"period forms and words", ".true. .F fred Tx*5,3", "iriii", {"-1", "0", "0", "-1", "3"}},
      // Numeric tokens.
      {"16-bit limits", "32767 -32768 -0 +12", "iiii", {"32767", "-32768", "0", "12"}},
      {"leading zeros", "000000000000000000000000000042 -0000032768", "ii", {"42", "-32768"}},
      {"real forms of 150",
       "1.5E+02 1.5D2 150 1.5+2 1.5q2 +150 15000E-2 1.5d+2",
       "rrrrrrrr",
       {"150", "150", "150", "150", "150", "150", "150", "150"}},
      {"exponent letter alone", "1E 2.5d", "rr", {"1", "2.5"}},
      {"letterless exponents", "1.5-3 2+3", "rr", {"0.00150000001", "2000"}},
      {"ends at a right parenthesis", "5)", "r", {"5"}},
      {"underflow keeps the sign", "1e-50 -1e-50 1.4e-45", "rrr", {"0", "-0", "1.40129846e-45"}},
      {"ties to even", "16777217 16777219", "rr", {"16777216", "16777220"}},
      {"largest float", "3.40282347e38", "r", {"3.40282347e+38"}},
      // Plain decimals in a row, read together where they stand in the window.
      {"plain reals of every length",
       "1 -12 123.5 +1234.5 -12345.5 1234567 12345678 .5 5. -.25",
       "rrrrrrrrrr",
       {"1", "-12", "123.5", "1234.5", "-12345.5", "1234567", "12345678", "0.5", "5", "-0.25"}},
      {"plain reals with nulls and separators",
       "1,,2.5,3 -4.25\t,5",
       "rrrrrr",
       {"1", "-", "2.5", "3", "-4.25", "5"}},
      {"plain reals up to the file's end",
       "1234567 7654321\n5",
       "rrr",
       {"1234567", "7654321", "5"}},
      {"reals truncated into 16 bits",
       "2.9 -3.7 32767.9 -32768.9 1E2 .5 -.5",
       "iiiiiii",
       {"2", "-3", "32767", "-32768", "100", "0", "0"}},
  };
  // Read in pieces, the window ends inside records and tokens, and holds bytes of earlier
  // pieces beyond its end.
  for (std::size_t chunk :
       {static_cast<std::size_t>(-1), std::size_t(1), std::size_t(3), std::size_t(7)}) {
    files.readChunk = chunk;
    for (const ReadCase& c : cases) {
      EXPECT_EQ(readFile(c.input, c.kinds), c.expected) << c.name << ", chunk " << chunk;
    }
  }
}

struct ErrorCase {
  const char* name;
  std::string input;
  std::string kinds;
  int16_t number;
};

TEST_F(FreeFormReaderTest, EndsTheRunOnBadInput) {
  const ErrorCase cases[] = {
      // The source ends.
      {"empty file", "", "i", kEndOfFile},
      {"too few values", "1 2", "iii", kEndOfFile},
      {"blank lines only", "\n  \n\t\n", "i", kEndOfFile},
      {"0x1a line", "1\n\x1a\n2\n", "ii", kEndOfFile},
      {"inside a quoted text", "'abc\ndef", "t", kEndOfFile},
      {"r* uses up the values", "2*\n", "iii", kEndOfFile},
      {"too few reals", "1.5 2.5\n-3", "rrrr", kEndOfFile},
      // Token rules.
      {"two periods", "1.2.3", "r", kSyntaxError},
      {"two periods after plain reals", "1.5 -2 1.2.3", "rrr", kSyntaxError},
      {"word after plain reals", "1 2.5\tabc", "rrr", kSyntaxError},
      {"sign after sign", "+-1", "r", kSyntaxError},
      {"exponent letter after a period alone", ".E5", "r", kSyntaxError},
      {"exponent letter after a sign", "+E5", "r", kSyntaxError},
      {"exponent letter first", "E5", "r", kSyntaxError},
      {"two exponent letters", "1e5e", "r", kSyntaxError},
      {"lone sign", "+", "r", kSyntaxError},
      {"lone period", ".", "i", kSyntaxError},
      {"sign without exponent digits", "1E+", "r", kSyntaxError},
      {"trailing sign", "1-", "i", kSyntaxError},
      {"word", "abc", "r", kSyntaxError},
      {"parenthesis", "(1,2)", "r", kSyntaxError},
      {"right parenthesis", ")", "i", kSyntaxError},
      {"letter in a number", "1x", "i", kSyntaxError},
      {"quote after a number", "5'a'", "i", kSyntaxError},
      {"NUL in a number", "5\0"s, "i", kSyntaxError},
      // Repeat counts.
      {"asterisk first", "*5", "i", kSyntaxError},
      {"sign alone before the asterisk", "+*5", "i", kSyntaxError},
      {"repeat of a repeat", "2*3*4", "ii", kSyntaxError},
      {"letter in a repeated number", "2*1.5x", "i", kSyntaxError},
      {"repeated exponent sign without digits", "2*1E+", "r", kSyntaxError},
      {"zero count", "0*5", "i", kConversionError},
      {"negative count", "-2*5", "i", kConversionError},
      {"real count", "1.5*3", "i", kConversionError},
      {"whole real count", "2.*3", "i", kConversionError},
      {"count with an exponent", "2E0*3", "i", kConversionError},
      {"count above 32 bits", "2147483648*5", "i", kConversionError},
      {"zero count for text", "0*'a'", "t", kConversionError},
      {"unquoted text after a count", "2*abc", "t", kSyntaxError},
      {"number after a count for text", "2*5", "t", kSyntaxError},
      {"logical after a count for text", "2*T", "t", kSyntaxError},
      {"repeated number into a text item", "2*5", "it", kSyntaxError},
      // Conversions.
      {"above 16 bits", "32768", "i", kConversionError},
      {"below 16 bits", "-32769", "i", kConversionError},
      {"far above 16 bits", "70000", "i", kConversionError},
      {"sign after a digit into 16 bits", "1-2", "i", kConversionError},
      {"letterless exponent into 16 bits", "1+2", "i", kConversionError},
      {"real 32768.0 into 16 bits", "32768.0", "i", kConversionError},
      {"real 40000.0 into 16 bits", "40000.0", "i", kConversionError},
      {"real below 16 bits", "-32769.5", "i", kConversionError},
      {"beyond double into 16 bits", "1e400", "i", kConversionError},
      {"beyond single range", "1e39", "r", kConversionError},
      {"just above the largest float", "3.4028236e38", "r", kConversionError},
      {"period in the exponent", "1E5.3", "r", kConversionError},
      {"second exponent sign", "1-2-3", "r", kConversionError},
      {"quoted into 16 bits", "'12'", "i", kConversionError},
      {"quoted into a real", "\"1.5\"", "r", kConversionError},
      {"repeated quoted into a real", "2*'abc'", "r", kConversionError},
  };
  // Until the unit sees the file's end it cannot tell that a last token without a line end
  // ends in its window, and reads it byte by byte; with a line end after it, the token is read
  // in the window at once. Both must refuse it alike.
  for (const std::string ending : {"", "\n"}) {
    for (const ErrorCase& c : cases) {
      FatalIoError e = failureOf([&] { readFile(c.input + ending, c.kinds); });
      EXPECT_EQ(e.number, c.number) << c.name << ", ending " << ending.size();
      EXPECT_EQ(e.unit, kRawChannelUnit) << c.name;
      EXPECT_EQ(e.fileName, kRawFull) << c.name;
    }
  }
}

TEST_F(FreeFormReaderTest, TextValuesHoldAtMost2049Characters) {
  const std::size_t limit = FreeFormReader::kMaxTextLength;
  struct LimitCase {
    const char* name;
    std::string input;
    std::string value;  // empty: error 59
  };
  const std::string longest(limit, 'a');
  const LimitCase cases[] = {
      {"unquoted at the limit", longest, longest},
      {"unquoted above it", longest + "a", ""},
      {"quoted at the limit", "'" + longest + "'", longest},
      {"quoted at the limit over lines",
       "'" + longest.substr(9) + "\n" + longest.substr(0, 9) + "'", longest},
      {"quoted with doubled delimiters", "'" + std::string(2 * limit, '\'') + "'",
       std::string(limit, '\'')},
      {"quoted above it", "'" + longest + "a'", ""},
      {"digits above it", std::string(limit + 1, '7'), ""},
      {"digits as a long repeat count", std::string(limit + 5, '0') + "2*'b'",
       "b" + std::string(limit - 1, ' ')},
  };
  for (const LimitCase& c : cases) {
    openFile(c.input);
    std::vector<char> text(limit, '?');
    FreeFormReader reader(units);
    reader.startStatement(kRawChannelUnit);
    if (c.value.empty()) {
      FatalIoError e = failureOf([&] { reader.readText(text); });
      EXPECT_EQ(e.number, kSyntaxError) << c.name;
      continue;
    }
    reader.readText(text);
    reader.finishStatement();
    EXPECT_EQ(std::string(text.begin(), text.end()), c.value) << c.name;
  }
}

// Plain decimals take a quicker path than the other numeric tokens: read into real and integer
// items, every token must give what its conversion as a whole gives, whatever separates them
// and whether or not the window holds the whole record.
TEST_F(FreeFormReaderTest, PlainDecimalsReadAsTheGeneralConversionGivesThem) {
  std::mt19937_64 random(20261222);
  const char* const kForms[] = {"", "-", "+", "-0", "0.", "."};
  const char* const kSeparators[] = {" ", ",", "\t", "  ,\t", "\n", "\r\n"};
  const char* const kOther[] = {"e2", "D-1", "+3", "q0", "e"};
  std::vector<std::string> tokens;
  std::vector<bool> plain;
  std::string input;
  for (int i = 0; i < 4000; ++i) {
    std::string token = kForms[random() % std::size(kForms)];
    int digits = 1 + static_cast<int>(random() % (random() % 4 ? 5 : 18));
    for (int d = 0; d < digits; ++d) token += static_cast<char>('0' + random() % 10);
    if (random() % 2 && token.find('.') == std::string::npos) {
      token.insert(token.size() - random() % (digits + 1), ".");
    }
    // Some tokens of the other forms, which the general path reads.
    const bool other = random() % 8 == 0;
    if (other) token += kOther[random() % std::size(kOther)];
    // The value an unchanged item shows is not a value read.
    if (*realTokenToDouble(token) == kUnsetReal) token = "1";
    tokens.push_back(token);
    plain.push_back(!other);
    input += token + kSeparators[random() % std::size(kSeparators)];
  }
  std::string kinds(tokens.size(), 'r');
  // Integer items take the plain tokens that fit them.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (plain[i] && std::abs(*realTokenToDouble(tokens[i])) < 32000) kinds[i] = 'i';
  }
  for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t(7)}) {
    files.readChunk = chunk;
    std::vector<std::string> read = readFile(input, kinds);
    ASSERT_EQ(read.size(), tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      std::string expected;
      if (kinds[i] == 'i') {
        expected = show(static_cast<int16_t>(std::trunc(*realTokenToDouble(tokens[i]))));
      } else {
        expected = show(*realTokenToFloat(tokens[i]));
      }
      ASSERT_EQ(read[i], expected) << tokens[i] << " chunk " << chunk;
    }
  }
}

// What statements of `kinds` on the unit, one after the other, leave: each item, then the
// failure that ended the run, if any, with what the items of its statement held then.
std::vector<std::string> readStatements(UnitTable& units, const std::vector<std::string>& kinds,
                                        bool sequences) {
  std::vector<std::string> shown;
  for (const std::string& statement : kinds) {
    std::optional<FatalIoError> failure;
    std::vector<std::string> items =
        readItems(units, kRawChannelUnit, statement, sequences, &failure);
    shown.insert(shown.end(), items.begin(), items.end());
    if (failure) {
      shown.push_back("error " + std::to_string(failure->number) + " unit " +
                      std::to_string(failure->unit.value_or(0)));
      break;
    }
  }
  return shown;
}

// A sequence of real items takes a quicker path where its values are plain decimals; items read
// one by one never do. Both must store the same floats bit for bit, end the run with the same
// error, and leave the same bytes to the item after them and the same record to the statement
// after them, whatever the tokens are and however the window holds them: tricky tokens first,
// then random decimals.
TEST_F(FreeFormReaderTest, SequencesReadAsItemsOneByOne) {
  const std::string kTricky[] = {
      "0",
      "-0",
      "+0",
      "-0.0",
      "0.",
      ".5",
      "-.5",
      "+.5",
      "5.",
      "-5.",
      "00000000",
      "-0000000",
      "1234567",
      "12345678",
      "123456789",
      "-1234567",
      "0000001.5",
      "-000000.1",
      "9999999.",
      "16777215",
      "16777216",
      "16777217",
      "16777219",
      "33554435",
      "0.1",
      "0.3",
      "1.0000001",
      "0.000000001",
      "0.0000000001",
      "12345678901234567890",
      "0.0000000000000000000001",
      "340282346638528859811704183484516925440",
      "340282356779733661637539395458142568448",
      "340282356779733661637539395458142568447",
      "340282366920938463463374607431768211456",
      "0.000000000000000000000000000000000000000000001401298464324817",
      "0.0000000000000000000000000000000000000000000007006492321624085",
      "0.0000000000000000000000000000000000000000000007006492321624086",
      "0.00000000000000000000000000000000000000000000000001",
      "-0.000000000000000000000000000000000000000000000000001",
      "1.5e3",
      "1.5E-3",
      "1d2",
      "1q0",
      "1e",
      "1+2",
      "1-2",
      "2*3.5",
      "3*",
      "2*",
      "1.2.3",
      "+-1",
      "1-",
      "+",
      "-",
      ".",
      "-.",
      "1x",
      "nan",
      "NaN",
      "inf",
      "-Infinity",
      "T",
      ".T.",
      "f",
      "'a'",
      "\"b\"",
      ",",
      ",,",
      "/",
      "1/",
      "1,",
      "1)",
      "1(",
      "1*",
      "1\t",
      "1\r",
      "1\r2",
      "1\0"s,
      "1\x1a",
      "\xb1",
      "1 ,",
      " , ",
      "12345.5 ,",
      "1\t\t2",
  };
  const std::string kSeparators[] = {" ",    ",",      "\t",   "  ",    " , ",   "\n",
                                     "\r\n", " \n\n ", "\n, ", ",\r\n", "\t\n,", "/"};
  // Two reals before the token and one after it, then a text item that shows what is left of
  // the record, and a statement that shows where the next one starts.
  const std::vector<std::string> kKinds = {"rrrrt", "i"};
  std::mt19937_64 random(20261221);
  auto compare = [&](const std::string& input, const std::vector<std::string>& kinds) {
    for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t(1), std::size_t(9)}) {
      files.readChunk = chunk;
      openFile(input);
      std::vector<std::string> quick = readStatements(units, kinds, true);
      openFile(input);
      std::vector<std::string> single = readStatements(units, kinds, false);
      ASSERT_EQ(quick, single) << ::testing::PrintToString(input) << " chunk " << chunk;
    }
  };
  for (const std::string& token : kTricky) {
    for (const std::string& separator : kSeparators) {
      compare("1.5 -2.25\t" + token + separator + "7.75 rest\n42 9\n", kKinds);
      compare("1.5\n-2.25 " + token + separator + "7.75", kKinds);
      if (HasFailure()) return;
    }
  }
  // Random decimals: signs, leading zeros, long digit runs, the period anywhere or nowhere,
  // the halfway points between neighbouring floats and values near the ends of the range.
  auto randomDecimal = [&random]() -> std::string {
    std::string sign = std::vector<std::string>{"", "", "-", "+"}[random() % 4];
    switch (random() % 4) {
      case 0: {
        // Halfway between a float and the next one up, written out exactly.
        const float below = std::ldexp(static_cast<float>(random() % (1 << 24)),
                                       static_cast<int>(random() % 60) - 50);
        const double half = (static_cast<double>(below) + std::nextafter(below, INFINITY)) / 2;
        char text[160];
        std::snprintf(text, sizeof text, "%.70f", half);
        std::string written = text;
        written.erase(written.find_last_not_of('0') + 1);
        return sign + written;
      }
      case 1: {
        // Near the largest float, or below the smallest denormal.
        char text[160];
        if (random() % 2) {
          std::snprintf(text, sizeof text, "%.0f",
                        std::nextafter(3.4028235677973366e38, random() % 2 ? 0.0 : INFINITY));
        } else {
          std::snprintf(
              text, sizeof text, "%.60f",
              std::ldexp(1.0 + (random() % 100) / 100.0, -150 + static_cast<int>(random() % 4)));
        }
        return sign + text;
      }
      default: {
        std::string digits(random() % 8, '0');
        const std::size_t length = 1 + random() % (random() % 4 ? 7 : 30);
        for (std::size_t i = 0; i < length; ++i) digits += static_cast<char>('0' + random() % 10);
        if (random() % 3) digits.insert(random() % (digits.size() + 1), ".");
        return sign + digits;
      }
    }
  };
  for (int round = 0; round < 40; ++round) {
    std::string input;
    std::size_t count = 0;
    for (; count < 200; ++count) {
      input += randomDecimal();
      input += random() % 50 == 0 ? kTricky[random() % std::size(kTricky)] : "";
      input += kSeparators[random() % (std::size(kSeparators) - 1)];
    }
    compare(input + " rest\n42\n", {std::string(count, 'r') + "t", "i"});
    if (HasFailure()) return;
  }
}

TEST_F(FreeFormReaderTest, ValuesCrossTheInputWindow) {
  // The second record is five 64 KiB windows long. Without a line end in sight the unit refills
  // its window when it is used up, so the window's edges lie at multiples of 64 KiB in the
  // file: one value straddles the first edge, a quoted text the fifth, and two tokens are
  // longer than a window.
  const std::size_t window = 64 * 1024;
  std::string record = std::string(30000, '0') + "42";
  record.resize(window - 3, ' ');
  record +=
      "12345.5 " + std::string(100000, '0') + "150 0." + std::string(100000, '0') + "15e100003";
  record.resize(5 * window - 1001, ' ');
  const std::string quoted = std::string(1500, 'q') + "'x";
  record += "'" + std::string(1500, 'q') + "''x' 'ab";
  const std::string input = "\n" + record + "\r\ncd' 7\n8";
  for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t(1)}) {
    files.readChunk = chunk;
    openFile(input);
    FreeFormReader reader(units);
    int16_t first = 0;
    float reals[3] = {};
    std::vector<char> long_text(2000, '?');
    std::array<char, 5> split{};
    int16_t last[2] = {};
    reader.startStatement(kRawChannelUnit);
    reader.readInt16(first);
    reader.readReal32(StridedItems<float>{reals, std::size(reals), 1});
    reader.readText(long_text);
    reader.readText(split);
    for (int16_t& value : last) reader.readInt16(value);
    reader.finishStatement();
    EXPECT_EQ(first, 42) << "chunk " << chunk;
    EXPECT_EQ(reals[0], 12345.5f);
    EXPECT_EQ(reals[1], 150.0f);
    EXPECT_EQ(reals[2], 150.0f);
    EXPECT_EQ(std::string(long_text.begin(), long_text.end()),
              quoted + std::string(2000 - quoted.size(), ' '));
    EXPECT_EQ(std::string(split.begin(), split.end()), "abcd ");
    EXPECT_EQ(last[0], 7);
    EXPECT_EQ(last[1], 8);
  }
}

TEST_F(FreeFormReaderTest, AValueAtTheFilesEndEndsThere) {
  // The unit's window keeps the bytes of the file read before beyond the end of this one: the
  // last value must not take them for its own.
  // (A file this short is read to its end before the first value, so that the unit knows the
  // record ends in its window.)
  for (const char* last : {"5", "56", "-5"}) {
    EXPECT_EQ(readFile("1234567 8\n", "rr"), (std::vector<std::string>{"1234567", "8"}));
    openFile(last);
    FreeFormReader reader(units);
    float value = kUnsetReal;
    reader.startStatement(kRawChannelUnit);
    reader.readReal32(StridedItems<float>{&value, 1, 1});
    reader.finishStatement();
    EXPECT_EQ(show(value), last);
  }
}

TEST_F(FreeFormReaderTest, EachStatementStartsOnANewRecordAndLeavesTheRest) {
  openFile("1 2 3\n4 5\n6");
  FreeFormReader reader(units);
  int16_t a = 0;
  int16_t b = 0;
  reader.startStatement(kRawChannelUnit);
  EXPECT_TRUE(units.unit(kRawChannelUnit).held());
  reader.readInt16(a);
  reader.finishStatement();
  EXPECT_FALSE(units.unit(kRawChannelUnit).held());
  EXPECT_EQ(a, 1);

  reader.startStatement(kRawChannelUnit);
  reader.readInt16(a);
  reader.finishStatement();
  EXPECT_EQ(a, 4);

  // The last record is used up by its one value; finishing does not look for another.
  reader.startStatement(kRawChannelUnit);
  reader.readInt16(b);
  reader.finishStatement();
  EXPECT_EQ(b, 6);
  FatalIoError e = failureOf([&] { reader.startStatement(kRawChannelUnit); });
  EXPECT_EQ(e.number, kEndOfFile);
  EXPECT_EQ(e.unit, kRawChannelUnit);
}

TEST_F(FreeFormReaderTest, StateOfOneStatementDoesNotCarryIntoTheNext) {
  openFile("5*1\n2\n/\n3\n");
  EXPECT_EQ(readItems(units, kRawChannelUnit, "i"), std::vector<std::string>{"1"});
  EXPECT_EQ(readItems(units, kRawChannelUnit, "i"), std::vector<std::string>{"2"});
  EXPECT_EQ(readItems(units, kRawChannelUnit, "i"), std::vector<std::string>{"-"});
  EXPECT_EQ(readItems(units, kRawChannelUnit, "i"), std::vector<std::string>{"3"});
}

struct ConsoleCase {
  const char* name;
  std::vector<std::string> typed;
  std::string expected;  // empty: error 24
};

TEST(FreeFormReaderConsoleTest, ReadsTypedNames) {
  const ConsoleCase cases[] = {
      {"quoted", {"'it''s'"}, field("it's")},
      {"rest of the line ignored", {"abc,def"}, field("abc")},
      {"empty lines skipped", {"", "  ", "abc"}, field("abc")},
      {"cut to the field", {"abcdefghijklm"}, field("abcdefghijkl")},
      {"quoted over typed lines", {"'ab", "cd'"}, field("abcd")},
      {"with its ending", {"abc.ari"}, field("abc.ari")},
      {"input ends", {}, ""},
      {"input ends inside quotes", {"'ab"}, ""},
      {"0x1a typed", {"", "\x1a"}, ""},
  };
  for (const ConsoleCase& c : cases) {
    MemoryFileSystem files;
    FakeConsole console(c.typed);
    UnitTable units(files, console);
    if (c.expected.empty()) {
      FatalIoError e = failureOf([&] { readItems(units, kConsoleInputUnit, "t"); });
      EXPECT_EQ(e.number, kEndOfFile) << c.name;
      EXPECT_EQ(e.unit, kConsoleInputUnit) << c.name;
      EXPECT_EQ(e.fileName, "CONIN$") << c.name;
      continue;
    }
    EXPECT_EQ(readItems(units, kConsoleInputUnit, "t"), std::vector<std::string>{c.expected})
        << c.name;
  }
}

}  // namespace
}  // namespace ari2xls
