// Refusals that only a user without root's rights meets: files that may not be read and a data
// directory in which nothing may be created. (A write-protected table file and write-protected
// data files are in file_refusal_test.cpp.)

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// How far the console got when the open was refused.
enum class RefusedOpen {
  kRawChannelFile,  ///< up to the first reading line
  kCompanionFile,   ///< up to the companion reading line
  kTableFile,       ///< up to the table writing line
};

/// stdout of a run of abc refused at `open`.
std::string stdoutUpTo(RefusedOpen open) {
  std::string out = bannerLines() + namePromptLine() + firstReadingLine("abc");
  if (open == RefusedOpen::kRawChannelFile) return out;
  out += companionReadingLine("abc");
  if (open == RefusedOpen::kCompanionFile) return out;
  return out + secondReadingLine("abc") + headerWordsLine(1, 22, 2, 3) + tableWritingLine("abc");
}

/// One refusal: the files and permissions in d:\data\map\ and the diagnostic they give.
struct Refusal {
  std::string name;        ///< test name suffix
  mode_t rawChannelMode;   ///< permissions of abc.ari
  bool writeCompanion;     ///< abc.se is there
  mode_t directoryMode;    ///< permissions of d:\data\map\ during the run
  RefusedOpen open;        ///< which open is refused
  std::string diagnostic;  ///< the diagnostic line
};

/// Names the case in test output.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

/// Runs of abc as an unprivileged user.
class UnprivilegedTest : public E2eTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(UnprivilegedTest, RefusedOpenIsPermissionDeniedAndTouchesNothing) {
  if (auto reason = unprivilegedRunUnavailable()) GTEST_SKIP() << *reason;
  const Refusal& c = GetParam();
  const DataSet set = workedExampleDataSet();
  writeMapFile("abc.ari", set.rawChannelFileText(), c.rawChannelMode);
  if (c.writeCompanion) writeMapFile("abc.se", set.companionFileText());
  ASSERT_EQ(chmod(mapDir().c_str(), c.directoryMode), 0);
  const auto before = snapshotDrive();

  RunResult result = run("abc\n0\n", {.unprivileged = true});
  chmod(mapDir().c_str(), 0777);

  EXPECT_EQ(result.out, stdoutUpTo(c.open));
  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = c.diagnostic}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before) << "no file created or changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnprivilegedTest,
    ::testing::Values(
        // Neither the read-write open nor the read-only retry may read it.
        Refusal{"UnreadableRawChannelFile", 0000, true, 0777, RefusedOpen::kRawChannelFile,
                "kovan: severe (9): permission to access file denied, unit 8, file "
                "d:\\data\\map\\abc.ari"},
        // The create is refused and the read-only retry finds no file to read.
        Refusal{"MissingCompanionFileInWriteProtectedDirectory", 0644, false, 0555,
                RefusedOpen::kCompanionFile,
                "kovan: severe (9): permission to access file denied, unit 9, file "
                "d:\\data\\map\\abc.se"},
        Refusal{"MissingTableFileInWriteProtectedDirectory", 0644, true, 0555,
                RefusedOpen::kTableFile,
                "kovan: severe (9): permission to access file denied, unit 10, file "
                "d:\\data\\map\\abcari.xls"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
