// A standard stream closed at the start (a shell's `2>&-`) never lends its descriptor to a data
// file: no box or console line lands in a file, and the console on the closed stream fails as a
// closed stream does.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// One run with a closed stream.
struct ClosedStream {
  std::string name;                       ///< test name suffix
  int stream;                             ///< the descriptor closed: 0, 1 or 2
  bool shortRawChannelFile;               ///< abc.ari lacks its last value
  bool writeCompanion;                    ///< abc.se is there
  std::string out;                        ///< stdout of the run
  std::optional<std::string> diagnostic;  ///< the diagnostic on stderr; none when it is closed
  std::optional<std::string> emptyFile;   ///< a file the failure leaves empty
};

/// Names the case in test output.
void PrintTo(const ClosedStream& c, std::ostream* os) { *os << c.name; }

class ClosedStreamTest : public E2eTest, public ::testing::WithParamInterface<ClosedStream> {};

TEST_P(ClosedStreamTest, NoDataFileTakesItsPlace) {
  const ClosedStream& c = GetParam();
  const DataSet set = workedExampleDataSet();
  const std::string raw = set.rawChannelFileText();
  writeMapFile("abc.ari", c.shortRawChannelFile ? withoutLastValue(raw) : raw);
  if (c.writeCompanion) writeMapFile("abc.se", set.companionFileText());
  auto before = snapshotDrive();

  RunResult result = run("abc\n0\n", {.closedStreams = {c.stream}});

  EXPECT_EQ(result.out, c.out);
  if (c.diagnostic) {
    // Under Wine a Windows program's closed stdin is a handle that takes no read,
    // ERROR_INVALID_FUNCTION.
    const std::string words =
        launchedOnWindows() && c.stream == 0 ? "Invalid function" : closedStreamWords();
    EXPECT_TRUE(
        showsFatalError(result.err, {.diagnostic = *c.diagnostic, .systemMessages = {words}}));
  } else {
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(describeEnd(result), "exit 1");
  auto after = snapshotDrive();
  if (c.emptyFile) {
    // Created by its open, and nothing written into it.
    EXPECT_EQ(after["data/map/" + *c.emptyFile], "file ");
    after.erase("data/map/" + *c.emptyFile);
  }
  EXPECT_EQ(after, before) << "every file as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedStreamTest,
    ::testing::Values(
        // The read of the raw channel file fails while it holds the lowest free descriptor.
        ClosedStream{"StderrWhileTheRawChannelFileIsOpen", 2, true, true,
                     bannerLines() + namePromptLine() + firstReadingLine("abc"), std::nullopt,
                     std::nullopt},
        // The companion file is created and fails while it holds the lowest free descriptor.
        ClosedStream{"StderrWhileANewCompanionFileIsOpen", 2, false, false,
                     bannerLines() + namePromptLine() + firstReadingLine("abc") +
                         companionReadingLine("abc"),
                     std::nullopt, "abc.se"},
        ClosedStream{"Stdout", 1, false, true, "",
                     "kovan: severe (38): error during write, unit -2, file CONOUT$", std::nullopt},
        ClosedStream{"Stdin", 0, false, true, bannerLines() + namePromptLine(),
                     "kovan: severe (39): error during read, unit -3, file CONIN$", std::nullopt}),
    [](const ::testing::TestParamInfo<ClosedStream>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
