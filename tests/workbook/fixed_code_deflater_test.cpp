#include "workbook/fixed_code_deflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "workbook/inflated.h"

namespace ari2xls {
namespace {

using testing::inflated;

/// A stretch of a text, and whether the deflater under test deflates it or it stands between
/// such stretches in a stored block, as the pieces of a part do.
struct Stretch {
  std::string text;
  bool deflated = true;
};

/// The text of `stretches` as one deflate stream: each deflated by `deflater` or stored, then an
/// empty last block. Each deflated stretch takes no more than its bound.
std::string streamOf(FixedCodeDeflater& deflater, const std::vector<Stretch>& stretches) {
  std::string text;
  for (const Stretch& s : stretches) text += s.text;
  std::string out;
  std::size_t size = 0;
  std::size_t start = 0;
  deflater.startText();
  for (const Stretch& s : stretches) {
    const std::size_t end = start + s.text.size();
    if (s.deflated) {
      const std::size_t before = size;
      deflater.deflate(text, start, end, out, size);
      EXPECT_LE(size - before, FixedCodeDeflater::bound(s.text.size()));
    } else {
      // A stored block of the stretch (up to 65535 bytes), not the last.
      const auto length = static_cast<uint16_t>(s.text.size());
      out.resize(size);
      out +=
          std::string{'\0', static_cast<char>(length & 0xff), static_cast<char>(length >> 8),
                      static_cast<char>(~length & 0xff), static_cast<char>((~length >> 8) & 0xff)};
      out += s.text;
      size = out.size();
    }
    start = end;
  }
  out.resize(size);
  return out + std::string("\x03\x00", 2);
}

std::string joined(const std::vector<Stretch>& stretches) {
  std::string text;
  for (const Stretch& s : stretches) text += s.text;
  return text;
}

/// `count` bytes drawn from `alphabet` by a generator seeded with `seed`.
std::string drawn(std::size_t count, std::string_view alphabet, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(count, '\0');
  for (char& c : text) c = alphabet[random() % alphabet.size()];
  return text;
}

std::string everyByte() {
  std::string text;
  for (int round = 0; round < 3; ++round) {
    for (int c = 0; c < 256; ++c) text += static_cast<char>(255 - c);
  }
  return text;
}

/// Repeats of every length from 3 to 300, each of a text seen once before it.
std::string everyLength() {
  const std::string source = drawn(400, "abcdefghijklmnopqrstuvwxyz", 7);
  std::string text = source;
  for (std::size_t length = 3; length <= 300; ++length) text += "|" + source.substr(0, length);
  return text;
}

/// For each distance where one of deflate's distance codes starts (1, 2, 3, 4, 5, 7, ... 24577),
/// the last within its window (32768) and one past it, 40 letters that stand twice that far
/// apart. The bytes between are one letter over and over, which takes one place in the table,
/// so that the first of the 40 is still there to be found when the second comes.
std::string everyDistance() {
  std::string text;
  unsigned seed = 11;
  for (std::size_t distance :
       {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,
        49,   65,   97,   129,  193,  257,   385,   513,   769,   1025,  1537,
        2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32767, 32768, 32769}) {
    const std::string letters = drawn(40, "ABCDEFGHIJKLMNOPQRSTUVWXY", ++seed);
    std::string stretch(distance + 60, 'z');
    stretch.replace(10, letters.size(), letters);
    // Where the letters are longer than the distance, the second overlaps the first: a repeat
    // of what it is itself writing.
    stretch.replace(10 + distance, letters.size(), letters);
    text += stretch;
  }
  return text;
}

/// Rows of cells like a sheet's, numbers between the tags.
std::string rows(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  for (int row = 1; row <= count; ++row) {
    text += "<row r=\"" + std::to_string(row) + "\">";
    for (char column : {'A', 'B', 'C', 'D'}) {
      text += "<c r=\"" + std::string(1, column) + std::to_string(row) + "\"><v>" +
              std::to_string(static_cast<int>(random() % 65536) - 32768) + "</v></c>";
    }
    text += "</row>";
  }
  return text;
}

TEST(FixedCodeDeflaterTest, StretchesInflateToTheText) {
  const std::string head = "<?xml version=\"1.0\"?><sheetData>";
  const struct {
    const char* what;
    std::vector<Stretch> stretches;
  } kCases[] = {
      {"empty", {{""}}},
      {"shorter than a repeat", {{"ab"}, {"", false}, {"abc"}}},
      {"every byte value", {{everyByte()}}},
      {"a run of one byte", {{std::string(10000, 'x')}}},
      {"every length", {{everyLength()}}},
      {"every distance, past the window", {{everyDistance()}}},
      {"random bytes", {{drawn(5000, everyByte(), 3)}}},
      {"rows of a sheet", {{head, false}, {rows(60, 1)}, {"</sheetData>", false}}},
      // A later stretch repeats the earlier ones and the stored text between them, whose bytes
      // the stream's window holds though this deflater never saw them.
      {"stretches repeating what came before",
       {{rows(20, 2)}, {rows(5, 3), false}, {rows(20, 2)}, {"<b/>", false}, {rows(25, 3)}}},
  };
  for (const auto& c : kCases) {
    FixedCodeDeflater deflater;
    EXPECT_EQ(inflated(streamOf(deflater, c.stretches)), joined(c.stretches)) << c.what;
  }
}

TEST(FixedCodeDeflaterTest, RepeatsMakeSheetRowsSmall) {
  // The numbers stay literals, a byte each; the tags around them, more than half the text, are
  // repeats of the row before, a few bytes each.
  const std::string text = rows(60, 4);
  FixedCodeDeflater deflater;
  EXPECT_LT(streamOf(deflater, {{text}}).size(), text.size() / 2);
}

TEST(FixedCodeDeflaterTest, TheSameTextGivesTheSameBytesWhateverCameBefore) {
  // Stored rows, then the same rows deflated: a fresh deflater has not seen the stored ones.
  const std::vector<Stretch> text = {{rows(10, 5), false}, {rows(10, 5)}, {rows(20, 6)}};
  FixedCodeDeflater fresh;
  const std::string alone = streamOf(fresh, text);
  // One that has deflated a text holding the same rows where the stored ones stand must not take
  // its places in that text for places in this one.
  FixedCodeDeflater used;
  streamOf(used, {{rows(10, 5) + std::string(5000, '-')}});
  EXPECT_EQ(streamOf(used, text), alone);
}

}  // namespace
}  // namespace ari2xls
