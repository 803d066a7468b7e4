// --data-dir: d:\data\map\ is any folder for the dialogue, which stays byte for byte the same, and
// a diagnostic's file name is followed by the host path it stood for.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

using DataDirectoryTest = E2eTest;

TEST_F(DataDirectoryTest, DialogueReadsAndWritesInTheFolderItself) {
  const DataSet set = workedExampleDataSet();
  const std::string folder = driveRoot() + "/lab";
  writeDriveFile("lab/abc.ari", set.rawChannelFileText());
  writeDriveFile("lab/abc.se", set.companionFileText());
  // A data set under the drive's data/map/ is not what d:\data\map\ means any more.
  writeDataSet("abc", highValuesDataSet());

  for (std::vector<std::string> args : {std::vector<std::string>{"--data-dir", folder},
                                        std::vector<std::string>{"--data-dir=" + folder}}) {
    RunResult result = run("abc\n0\n", {.args = args});

    EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
    EXPECT_EQ(result.err, endOfRunQuestion(0));
    EXPECT_EQ(describeEnd(result), "exit 0");
    EXPECT_EQ(readMapFile("abcari.xls"), std::nullopt);
  }
  std::ifstream table(folder + "/abcari.xls", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(table), {}), set.expectedTableFile());
}

TEST_F(DataDirectoryTest, DiagnosticIsFollowedByTheHostPathItStoodFor) {
  const std::string folder = driveRoot() + "/lab";
  writeDriveFile("lab/placeholder", "");

  RunResult result = run("zzz\n", {.args = {"--data-dir", folder}});

  EXPECT_TRUE(
      showsFatalError(result.err, {.diagnostic = "kovan: severe (29): file not found, unit 8, file "
                                                 "d:\\data\\map\\zzz.ari",
                                   .hostPath = folder + "/zzz.ari"}));
  EXPECT_EQ(describeEnd(result), "exit 1");
}

}  // namespace
}  // namespace e2e
