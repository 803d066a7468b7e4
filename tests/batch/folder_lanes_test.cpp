/*
 * Plays scripted sequences of adds, takes and leaves against FolderLanes and checks which operand
 * each take hands out. Several workers are imitated on one thread, so the order of the steps is
 * the whole schedule. A take records the lane it was given, and a later leave step looks that lane
 * up by operand index. A separate test follows span() as operands are added and taken.
 */
#include "batch/folder_lanes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "hostfs/folder_identity.h"

namespace ari2xls {
namespace {

using Lanes = FolderLanes<std::string>;

/// The folder numbered `n`; 0 stands for operands of no folder.
std::optional<FolderIdentity> folder(int n) {
  // The volume is the same for each folder, so two folders differ by node alone.
  if (n == 0) return std::nullopt;
  return FolderIdentity{.volume = 7, .node = static_cast<std::uint64_t>(n)};
}

/// One step of a worker's use of the lanes, and the operand it is handed where it takes one.
struct Step {
  enum Kind { kAdd, kTakeFree, kTakeFirst, kLeave } kind;
  int folder = 0;               ///< kAdd: the operand's folder
  // A kLeave step uses this too, for the operand whose lane is left, and must set it because the
  // test dereferences it unchecked.
  std::optional<int> handed{};  ///< kTake...: the operand handed out, nullopt for none
};

struct LanesCase {
  const char* what;
  std::vector<Step> steps;
};

class FolderLanesTest : public ::testing::TestWithParam<LanesCase> {};

// Operands are added as they are claimed, 0, 1, 2, ...; a taken operand's lane is left by the
// leave step that names its index.
TEST_P(FolderLanesTest, HandsOutFreeFoldersFirstAndEachFolderInOrder) {
  Lanes lanes;
  std::size_t added = 0;
  // Indexed by operand. The 0 pushed at an add is only a placeholder until the take stores the
  // real lane, so a script must take an operand before it leaves it.
  std::vector<std::size_t> laneOf;
  for (std::size_t s = 0; s < GetParam().steps.size(); ++s) {
    const Step& step = GetParam().steps[s];
    SCOPED_TRACE("step " + std::to_string(s));
    switch (step.kind) {
      case Step::kAdd:
        // The claim's text carries the index, so a claim handed out with another operand's index
        // shows up as a mismatch.
        lanes.add(added, folder(step.folder), "operand " + std::to_string(added));
        laneOf.push_back(0);
        ++added;
        break;
      case Step::kTakeFree:
      case Step::kTakeFirst: {
        std::optional<Lanes::Taken> taken =
            step.kind == Step::kTakeFree ? lanes.takeFromFreeLane() : lanes.takeFirst();
        // This has to be an ASSERT: going on after a mismatch could dereference an empty handed
        // below.
        ASSERT_EQ(taken.has_value(), step.handed.has_value());
        if (!taken) break;
        EXPECT_EQ(taken->index, static_cast<std::size_t>(*step.handed));
        EXPECT_EQ(taken->claim, "operand " + std::to_string(*step.handed)) << "its own claim";
        laneOf[taken->index] = taken->lane;
        break;
      }
      case Step::kLeave:
        lanes.leave(laneOf[static_cast<std::size_t>(*step.handed)]);
        break;
    }
  }
}

Step add(int n) { return {Step::kAdd, n}; }
Step takeFree(std::optional<int> handed) { return {Step::kTakeFree, 0, handed}; }
Step takeFirst(std::optional<int> handed) { return {Step::kTakeFirst, 0, handed}; }
Step leave(int operand) { return {Step::kLeave, 0, operand}; }

// In the first case operands 0 to 2 lie in folder 1, 3 and 4 in folder 2, and 5 in folder 3. Once
// 0, 3 and 5 are out, each folder is occupied, so takeFree gets nothing and takeFirst gets 1.
// Leaving 0 does not free folder 1, as 1 is still out; after leave(1), takeFree gets 2.
INSTANTIATE_TEST_SUITE_P(
    Steps, FolderLanesTest,
    ::testing::Values(
        LanesCase{
            "folder by folder, each worker in a folder of its own",
            {add(1), add(1), add(1), add(2), add(2), add(3), takeFree(0), takeFree(3), takeFree(5),
             takeFree(std::nullopt), takeFirst(1), leave(0),
             // folder 1 has two workers in it until both leave
             takeFree(std::nullopt), leave(1), takeFree(2), takeFirst(4), takeFirst(std::nullopt)}},
        LanesCase{"a worker that leaves its folder comes back to it while others are busy",
                  {add(1), add(2), add(1), add(2), takeFree(0), takeFree(1), leave(0), takeFree(2),
                   leave(1), takeFree(3), takeFree(std::nullopt)}},
        LanesCase{"of several free folders the one with the earliest operand",
                  {add(1), add(2), add(3), add(3), add(2), takeFree(0), leave(0), takeFree(1),
                   takeFree(2), leave(1), leave(2), takeFree(3), takeFree(4)}},
        LanesCase{
            "one folder shared: in operand order, never out of it",
            {add(4), add(4), add(4), takeFree(0), takeFree(std::nullopt), takeFirst(1), leave(0),
             takeFree(std::nullopt), takeFirst(2), leave(1), leave(2), takeFirst(std::nullopt)}},
        LanesCase{"operands of no folder share a lane of their own",
                  {add(0), add(5), add(0), takeFree(0), takeFree(1), takeFree(std::nullopt),
                   takeFirst(2)}},
        LanesCase{"a folder left empty and given again later is a lane again",
                  {add(1), takeFree(0), leave(0), add(2), add(1), takeFree(1), takeFree(2),
                   leave(2), add(1), takeFree(3), takeFree(std::nullopt)}}),
    [](const ::testing::TestParamInfo<LanesCase>& info) {
      std::string name;
      // GoogleTest does not accept blanks or punctuation in a parameter's name, so only letters
      // and digits are kept; the descriptions must still differ after that. The cast is needed
      // because isalnum is undefined for negative char values.
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

// The span counts indices from the first waiting operand to the last added, taken ones between
// them included. With 1 taken, 2 to 4 make 3; adding 5 makes 4, and taking 5 leaves it at 4;
// taking 2 leaves 3 to 5, again 3.
TEST(FolderLanesSpanTest, TheWindowReachesFromTheFirstOperandWaitingToTheLastAdded) {
  Lanes lanes;
  for (std::size_t i = 0; i < 5; ++i) lanes.add(i, folder(i == 0 ? 1 : 2), "");
  EXPECT_EQ(lanes.span(), 5u);
  ASSERT_EQ(lanes.takeFromFreeLane()->index, 0u);
  EXPECT_EQ(lanes.span(), 4u);
  ASSERT_EQ(lanes.takeFromFreeLane()->index, 1u);
  EXPECT_EQ(lanes.span(), 3u);
  // Taken out of order, the others stay spanned until the first that waits is taken.
  lanes.add(5, folder(3), "");
  // No lane is left in this test, so folder 2 stays occupied by operand 1 and the free lane can
  // only be that of operand 5.
  ASSERT_EQ(lanes.takeFromFreeLane()->index, 5u);
  EXPECT_EQ(lanes.span(), 4u);
  ASSERT_EQ(lanes.takeFirst()->index, 2u);
  EXPECT_EQ(lanes.span(), 3u);
}

}  // namespace
}  // namespace ari2xls
