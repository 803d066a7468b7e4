// A batch operand names its raw channel file: that file, by exactly that name, is read for both
// readings, whatever letter-case twins lie beside it, while the companion and the table file
// are found as the dialogue finds them, in any letter case.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"

namespace e2e {
namespace {

/// A raw channel file whose reading fails at its seventh value: read once, the data set fails.
const std::string kBrokenRawChannelFile = "1 2 3 4\n5 6 x\n";

class OperandFileTest : public E2eTest {
 protected:
  std::string folder() const { return driveRoot() + "/run7"; }
  std::string inFolder(const std::string& name) const { return folder() + "/" + name; }
  void writeFolderFile(const std::string& name, const std::string& bytes) const {
    writeDriveFile("run7/" + name, bytes);
  }
  std::optional<std::string> readFolderFile(const std::string& name) const {
    std::ifstream in(inFolder(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void setTime(const std::string& name, time_t seconds) const {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, inFolder(name).c_str(), times, 0), 0) << name;
  }

  const DataSet set_ = workedExampleDataSet();
};

/// The folder's files, the operand given, and what the batch must make of it.
struct OperandCase {
  const char* name;
  std::map<std::string, std::string> files;  ///< "good" and "broken" stand for raw channel files
  const char* operand;
  const char* table;    ///< the table file that must hold the worked example's table, if any
  const char* failure;  ///< the operand's failure line after its path, if any
};

void PrintTo(const OperandCase& c, std::ostream* os) { *os << c.name; }

class OperandFileCaseTest : public OperandFileTest,
                            public ::testing::WithParamInterface<OperandCase> {};

TEST_P(OperandFileCaseTest, TheFileNamedIsReadAndNoTwinOfIt) {
  const OperandCase& c = GetParam();
  if (launchedOnWindows() && std::string_view(c.name) == "OnlyATwinIsThere") {
    GTEST_SKIP() << "Windows names are case-insensitive in the file system itself: two names that "
                    "differ only in letter case are one";
  }
  for (const auto& [name, bytes] : c.files) {
    writeFolderFile(name, bytes == "good"     ? set_.rawChannelFileText()
                          : bytes == "broken" ? kBrokenRawChannelFile
                          : bytes == "se"     ? set_.companionFileText()
                                              : bytes);
  }

  RunResult result = run("", {.args = {inFolder(c.operand)}});

  if (c.table != nullptr) {
    EXPECT_EQ(result.err, "ari2xls: 1 data set converted, 0 failed, 0 up to date, 0 skipped\n");
    EXPECT_EQ(describeEnd(result), "exit 0");
    EXPECT_EQ(readFolderFile(c.table), set_.expectedTableFile());
  } else {
    EXPECT_EQ(result.err,
              "ari2xls: " + inFolder(c.operand) + ": " + c.failure +
                  "\nari2xls: 0 data sets converted, 1 failed, 0 up to date, 0 skipped\n");
    EXPECT_EQ(describeEnd(result), "exit 1");
    EXPECT_EQ(readFolderFile("abcari.xls"), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LetterCaseTwins, OperandFileCaseTest,
    ::testing::Values(
        OperandCase{"UpperEndingBesideLower",
                    {{"abc.ari", "broken"}, {"abc.ARI", "good"}, {"abc.se", "se"}},
                    "abc.ARI",
                    "abcari.xls",
                    nullptr},
        OperandCase{"LowerEndingBesideUpper",
                    {{"abc.ari", "good"}, {"abc.ARI", "broken"}, {"abc.se", "se"}},
                    "abc.ari",
                    "abcari.xls",
                    nullptr},
        // The twin comes first in byte order; the companion and an old table are found in
        // another letter case, as the dialogue finds them.
        OperandCase{
            "MixedCaseBesideUpper",
            {{"ABC.ARI", "broken"}, {"abc.Ari", "good"}, {"ABC.SE", "se"}, {"ABCari.xls", "old"}},
            "abc.Ari",
            "ABCari.xls",
            nullptr},
        // An operand that names no file is not taken for a file it does not name.
        OperandCase{"OnlyATwinIsThere",
                    {{"ABC.ARI", "good"}, {"abc.se", "se"}},
                    "abc.ari",
                    nullptr,
                    "No such file or directory (error 29)"}),
    [](const ::testing::TestParamInfo<OperandCase>& info) { return info.param.name; });

TEST_F(OperandFileTest, NewComparesTheTableWithTheFileNamed) {
  writeFolderFile("abc.ARI", set_.rawChannelFileText());
  writeFolderFile("abc.se", set_.companionFileText());
  writeFolderFile("abcari.xls", "old");
  writeFolderFile("abc.ari", kBrokenRawChannelFile);
  setTime("abc.ARI", 1000000);
  setTime("abc.se", 1000000);
  setTime("abcari.xls", 1000001);
  setTime("abc.ari", 1000002);  // a newer twin is no reason to convert abc.ARI

  RunResult upToDate = run("", {.args = {"--new", inFolder("abc.ARI")}});
  EXPECT_EQ(upToDate.err, "ari2xls: 0 data sets converted, 0 failed, 1 up to date, 0 skipped\n");
  EXPECT_EQ(describeEnd(upToDate), "exit 0");
  EXPECT_EQ(readFolderFile("abcari.xls"), "old");

  setTime("abc.ARI", 1000003);
  RunResult newer = run("", {.args = {"--new", inFolder("abc.ARI")}});
  EXPECT_EQ(newer.err, "ari2xls: 1 data set converted, 0 failed, 0 up to date, 0 skipped\n");
  EXPECT_EQ(readFolderFile("abcari.xls"), set_.expectedTableFile());
}

}  // namespace
}  // namespace e2e
