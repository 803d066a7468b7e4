/*
 * Checks that text deflated stretch by stretch comes out as one raw deflate stream, which zlib
 * inflates back to the whole text, along with that text's CRC. A test joins its stretches with
 * stretched(), hands the text and the marks to a PartDeflater, and compares the result with
 * zlib's. The vector of pieces goes back into each later call, so it carries the kept stretches
 * from one call to the next.
 */
#include "workbook/part_deflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "workbook/inflated.h"

namespace ari2xls {
namespace {

using testing::inflated;

uint32_t crcOf(std::string_view text) {
  return static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

/// A text of stretches taking turns, the same and changing, and the marks between them.
struct Stretched {
  std::string text;
  std::vector<std::size_t> marks;
};

Stretched stretched(const std::vector<std::string>& stretches) {
  Stretched s;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    // A mark is the offset where the next stretch begins, so n stretches have n - 1 marks. An
    // empty stretch repeats an offset: {"", numbers} has the single mark 0.
    if (i > 0) s.marks.push_back(s.text.size());
    s.text += stretches[i];
  }
  return s;
}

std::string numbers(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) text += "<c><v>" + std::to_string(i * 37) + "</v></c>";
  return text;
}

TEST(PartDeflaterTest, StretchesJoinIntoOneStreamOfTheWholeText) {
  const std::string head = "<?xml version=\"1.0\"?><sheet>" + std::string(500, ' ') + "<data>";
  const struct {
    const char* what;
    std::vector<std::string> stretches;
  } kCases[] = {
      {"all the same", {head}},
      {"all changing", {"", numbers(0, 300)}},
      {"template around numbers", {head, numbers(0, 300), "</data></sheet>"}},
      {"a short name between", {head, "a&amp;b", head + "<x/>", numbers(5, 50), "</sheet>"}},
      {"empty stretches", {"", "", head, "", "", numbers(1, 2), ""}},
      {"nothing at all", {""}},
  };
  PartDeflater deflater;
  for (const auto& c : kCases) {
    const Stretched s = stretched(c.stretches);
    std::vector<DeflatedPiece> pieces;
    std::string reason;
    std::string first;
    // The second time the stretches that stay the same come from the pieces kept.
    for (int round = 0; round < 2; ++round) {
      uint32_t crc = 0;
      ASSERT_TRUE(deflater.deflate(s.text, s.marks, pieces, crc, reason)) << c.what << reason;
      EXPECT_EQ(inflated(deflater.deflated()), s.text) << c.what << ", round " << round;
      EXPECT_EQ(crc, crcOf(s.text)) << c.what;
      if (round == 0) first = std::string(deflater.deflated());
      EXPECT_EQ(deflater.deflated(), first) << c.what << ": the same text, the same bytes";
    }
    // The stretches at even indexes are the ones kept, so five stretches leave three pieces and a
    // lone one leaves one.
    EXPECT_EQ(pieces.size(), (c.stretches.size() + 1) / 2) << c.what;
  }
}

TEST(PartDeflaterTest, APieceUnlikeItsStretchIsMadeAfresh) {
  PartDeflater deflater;
  std::vector<DeflatedPiece> pieces;
  std::string reason;
  uint32_t crc = 0;
  // The third head equals the first but comes after the second, so the pieces left by the call
  // before never fit the new text.
  for (const char* head : {"<sheet one>", "<sheet two, longer than the first>", "<sheet one>"}) {
    const Stretched s = stretched({std::string(200, '-') + head, numbers(0, 40), head});
    ASSERT_TRUE(deflater.deflate(s.text, s.marks, pieces, crc, reason)) << reason;
    EXPECT_EQ(inflated(deflater.deflated()), s.text) << head;
    EXPECT_EQ(crc, crcOf(s.text)) << head;
    EXPECT_EQ(pieces[1].text, head);
  }
}

}  // namespace
}  // namespace ari2xls
