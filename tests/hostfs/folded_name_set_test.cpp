#include "hostfs/folded_name_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostfs/ascii_case.h"

namespace ari2xls {
namespace {

// The answer a plain walk over every name gives.
std::optional<std::string> firstVariantAmong(const std::set<std::string>& names,
                                             const std::string& name, bool codePage932) {
  for (const std::string& candidate : names) {
    // std::set holds the names in byte order: the first match is the answer.
    if (equalIgnoringAsciiCase(candidate, name, codePage932)) return candidate;
  }
  return std::nullopt;
}

// A random name over a few letters in both cases, digits and, for code page 932, a lead byte
// whose trail byte is an ASCII letter.
std::string randomName(std::mt19937& random, bool codePage932) {
  static const std::string kBytes = "aAbBcC1.";
  std::string name;
  // Short names meet each other's variants often; long ones are hashed eight bytes at a time.
  std::size_t length = random() % 2 ? 1 + random() % 4 : 1 + random() % 24;
  for (std::size_t i = 0; i < length; ++i) {
    if (codePage932 && random() % 5 == 0) {
      name += '\x83';
      name += random() % 2 ? 'A' : 'a';
    } else {
      name += kBytes[random() % kBytes.size()];
    }
  }
  return name;
}

TEST(FoldedNameSetTest, AnswersAsAWalkOverEveryNameThroughRandomInsertsAndRemovals) {
  for (bool codePage932 : {false, true}) {
    SCOPED_TRACE(codePage932 ? "code page 932" : "bytes");
    std::mt19937 random(codePage932 ? 932 : 7);
    FoldedNameSet set(codePage932);
    std::set<std::string> names;
    for (int step = 0; step < 20000; ++step) {
      std::string name = randomName(random, codePage932);
      // Removals outweigh insertions now and then, so that the set shrinks, packs and grows.
      bool removing = (step / 2000) % 2 == 1 ? random() % 3 != 0 : random() % 3 == 0;
      if (removing) {
        set.erase(name);
        names.erase(name);
      } else if (step % 7 == 0) {
        // A piece of a folder read at once, longer or shorter than the names fetched ahead,
        // holding names already there and repeats.
        std::vector<std::string> piece{name};
        for (std::size_t n = random() % 20; n > 0; --n) {
          piece.push_back(random() % 4 == 0 ? piece[random() % piece.size()]
                                            : randomName(random, codePage932));
        }
        std::vector<std::string_view> views(piece.begin(), piece.end());
        ASSERT_TRUE(set.insertAll(views));
        names.insert(piece.begin(), piece.end());
      } else {
        ASSERT_TRUE(set.insert(name));
        names.insert(name);
      }
      ASSERT_EQ(set.size(), names.size()) << "step " << step;
      // Half the probes are names of the set with the case of their letters changed at random.
      std::string probe = randomName(random, codePage932);
      if (!names.empty() && random() % 2 == 0) {
        auto it = names.begin();
        std::advance(it, random() % std::min<std::size_t>(names.size(), 64));
        probe = *it;
        for (char& c : probe) {
          if (random() % 2 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
        }
      }
      ASSERT_EQ(set.firstVariantOf(probe), firstVariantAmong(names, probe, codePage932))
          << "step " << step << ", " << probe;
      ASSERT_EQ(set.contains(probe), names.count(probe) == 1) << "step " << step << ", " << probe;
    }
  }
}

TEST(FoldedNameSetTest, HoldsAFolderOfManyNamesAndForgetsThemOnClear) {
  FoldedNameSet set(false);
  for (int i = 0; i < 100000; ++i) ASSERT_TRUE(set.insert("old" + std::to_string(i) + ".ari"));
  EXPECT_EQ(set.size(), 100000u);
  EXPECT_EQ(set.firstVariantOf("OLD99999.ARI"), "old99999.ari");
  EXPECT_EQ(set.firstVariantOf("old100000.ari"), std::nullopt);
  for (int i = 0; i < 100000; i += 2) set.erase("old" + std::to_string(i) + ".ari");
  EXPECT_EQ(set.size(), 50000u);
  EXPECT_EQ(set.firstVariantOf("OLD99998.ARI"), std::nullopt);
  EXPECT_EQ(set.firstVariantOf("OLD99999.ARI"), "old99999.ari");
  set.clear();
  EXPECT_EQ(set.size(), 0u);
  EXPECT_EQ(set.firstVariantOf("old99999.ari"), std::nullopt);
}

TEST(FoldedNameSetTest, AFolderWhoseFilesComeAndGoTakesNoMoreRoomAsTimeGoesOn) {
  FoldedNameSet set(false);
  std::set<std::string> names;
  std::size_t heldAfterStart = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string name = "t" + std::to_string(i) + "ari.xls";
    ASSERT_TRUE(set.insert(name));
    names.insert(name);
    // Ten files at a time: each one removed ten creations after it came.
    if (i >= 10) {
      std::string old = "t" + std::to_string(i - 10) + "ari.xls";
      set.erase(old);
      names.erase(old);
    }
    if (i == 1000) heldAfterStart = set.bytesHeld();
    if (i % 997 == 0) {
      ASSERT_EQ(set.firstVariantOf("T" + std::to_string(i - 5) + "ARI.XLS"),
                firstVariantAmong(names, "t" + std::to_string(i - 5) + "ari.xls", false));
    }
  }
  EXPECT_EQ(set.size(), 10u);
  EXPECT_LE(set.bytesHeld(), 2 * heldAfterStart + 16384);
  EXPECT_EQ(set.firstVariantOf("T199995ARI.XLS"), "t199995ari.xls");
  EXPECT_EQ(set.firstVariantOf("T100ARI.XLS"), std::nullopt);
  // One name made and removed over and over takes the slot it had each time.
  for (int i = 0; i < 200000; ++i) {
    ASSERT_TRUE(set.insert("again.xls"));
    set.erase("again.xls");
  }
  EXPECT_LE(set.bytesHeld(), 2 * heldAfterStart + 16384);
  EXPECT_EQ(set.firstVariantOf("AGAIN.XLS"), std::nullopt);
}

}  // namespace
}  // namespace ari2xls
