// Writing stays inside the drive's directory and never reaches the data set's own inputs: a
// table file that is a link out of the directory, or to the raw channel or companion file, is
// refused and left as it was, while links that lead to a file inside (relative or absolute), or
// that are only read, work.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// A drive holding the worked example as abc, with a file outside it that links may lead to.
class DriveBoundaryTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc", set_);
    writeFile(outsidePath("target.xls"), kOutsideContent);
  }

  /// The host path of `name` in the directory outside the drive.
  std::string outsidePath(const std::string& name) const { return outsideDir() + "/" + name; }
  /// Makes the link `at` (a host path) to `target`.
  static void link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at << ": " << std::strerror(errno);
  }
  /// Writes a file at a host path.
  static void writeFile(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  static constexpr const char* kOutsideContent = "a file outside the drive\r\n";
  const DataSet set_ = workedExampleDataSet();
};

class RefusedTableTest;

/// A table file that must not be written: what it is, and the error its first write gives.
struct RefusedTable {
  std::string name;                                        ///< test name suffix
  std::function<void(const RefusedTableTest&)> makeTable;  ///< makes d:\data\map\abcari.xls
  int number;                                              ///< 47, or 9 where nothing is there
  std::string message;                                     ///< the diagnostic's text
};

/// Names the case in test output.
void PrintTo(const RefusedTable& c, std::ostream* os) { *os << c.name; }

/// Exposes the fixture's helpers to the cases.
class RefusedTableTest : public DriveBoundaryTest,
                         public ::testing::WithParamInterface<RefusedTable> {
 public:
  using DriveBoundaryTest::driveRoot;
  using DriveBoundaryTest::link;
  using DriveBoundaryTest::mapPath;
  using DriveBoundaryTest::outsidePath;
};

TEST_P(RefusedTableTest, IsNeverWrittenAndNothingIsCreated) {
  const RefusedTable& c = GetParam();
  c.makeTable(*this);
  const auto driveBefore = snapshotDrive();
  const auto outsideBefore = snapshotTree(outsideDir());

  RunResult result = run("abc\n0\n");

  EXPECT_EQ(result.out, stdoutUpToTableFile());
  EXPECT_TRUE(
      showsFatalError(result.err, {.diagnostic = tableFileDiagnostic(c.number, c.message)}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), driveBefore) << "the data set's files are unchanged";
  EXPECT_EQ(snapshotTree(outsideDir()), outsideBefore) << "nothing outside written or created";
}

const char* const kReadOnly = "write to READONLY file";
const char* const kDenied = "permission to access file denied";

INSTANTIATE_TEST_SUITE_P(
    Links, RefusedTableTest,
    ::testing::Values(
        RefusedTable{"LinkToAFileOutside",
                     [](const RefusedTableTest& t) {
                       t.link(t.outsidePath("target.xls"), t.mapPath("abcari.xls"));
                     },
                     47, kReadOnly},
        RefusedTable{"RelativeLinkClimbingOut",
                     [](const RefusedTableTest& t) {
                       t.link("../../../outside/target.xls", t.mapPath("abcari.xls"));
                     },
                     47, kReadOnly},
        // The retry for reading finds no file, so nothing is created where the link leads.
        RefusedTable{"DanglingLinkOutside",
                     [](const RefusedTableTest& t) {
                       t.link(t.outsidePath("new.xls"), t.mapPath("abcari.xls"));
                     },
                     9, kDenied},
        // An absolute link that comes into the drive and leaves it again leads out.
        RefusedTable{"AbsoluteLinkThroughTheDriveAndOut",
                     [](const RefusedTableTest& t) {
                       t.link(t.driveRoot() + "/data/../../outside/target.xls",
                              t.mapPath("abcari.xls"));
                     },
                     47, kReadOnly},
        RefusedTable{
            "AbsoluteLinkToTheCompanionFile",
            [](const RefusedTableTest& t) { t.link(t.mapPath("abc.se"), t.mapPath("abcari.xls")); },
            47, kReadOnly},
        RefusedTable{"LinkToTheRawChannelFile",
                     [](const RefusedTableTest& t) { t.link("abc.ari", t.mapPath("abcari.xls")); },
                     47, kReadOnly},
        RefusedTable{"LinkToTheCompanionFileInAnotherCase",
                     [](const RefusedTableTest& t) {
                       std::filesystem::rename(t.mapPath("abc.se"), t.mapPath("ABC.SE"));
                       t.link("./ABC.SE", t.mapPath("abcari.xls"));
                     },
                     47, kReadOnly},
        RefusedTable{
            "HardLinkToTheRawChannelFile",
            [](const RefusedTableTest& t) {
              ASSERT_EQ(::link(t.mapPath("abc.ari").c_str(), t.mapPath("abcari.xls").c_str()), 0);
            },
            47, kReadOnly}),
    [](const ::testing::TestParamInfo<RefusedTable>& info) { return info.param.name; });

TEST_F(DriveBoundaryTest, DataDirectoryLinkedOutsideIsReadButNothingIsCreatedThere) {
  std::filesystem::rename(mapDir(), outsidePath("map"));
  link(outsidePath("map"), mapDir());
  const auto outsideBefore = snapshotTree(outsideDir());

  RunResult result = run("abc\n0\n");

  EXPECT_EQ(result.out, stdoutUpToTableFile());
  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = tableFileDiagnostic(9, kDenied)}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotTree(outsideDir()), outsideBefore) << "no table file created outside";
}

TEST_F(DriveBoundaryTest, RawChannelFileKeptOutsideAndLinkedInStillConverts) {
  std::filesystem::rename(mapPath("abc.ari"), outsidePath("abc.ari"));
  link(outsidePath("abc.ari"), mapPath("abc.ari"));
  const auto outsideBefore = snapshotTree(outsideDir());

  RunResult result = run("abc\n0\n");

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
  EXPECT_EQ(snapshotTree(outsideDir()), outsideBefore);
}

TEST_F(DriveBoundaryTest, LinksThatStayInsideAreTheFilesTheyLeadTo) {
  // abc's table goes into results/ through a link; def's is created through a dangling link.
  writeDataSet("def", nullValuesDataSet());
  writeDriveFile("data/map/results/abc.xls", "an older table\r\n");
  link("results/abc.xls", mapPath("abcari.xls"));
  link("../new/../map/results/def.xls", mapPath("defari.xls"));
  std::filesystem::create_directory(driveRoot() + "/data/new");

  RunResult result = run("abc\n1\ndef\n0\n");

  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("results/abc.xls"), set_.expectedTableFile());
  EXPECT_EQ(readMapFile("results/def.xls"), nullValuesDataSet().expectedTableFile());
  EXPECT_EQ(std::filesystem::read_symlink(mapPath("abcari.xls")), "results/abc.xls");
}

/// A link on the way to the table file whose target lies in the drive by another way than a
/// relative path beneath it.
struct LinkInside {
  std::string name;    ///< test name suffix
  std::string at;      ///< where the link is, below the drive
  std::string target;  ///< its target; "<drive>" stands for the drive's path, "<name>" for its name
  std::string table;   ///< where the table must be written, below the drive
  bool driveGivenByALink = false;  ///< ARI2XLS_DRIVE_D names a link to the drive
};

/// Names the case in test output.
void PrintTo(const LinkInside& c, std::ostream* os) { *os << c.name; }

class LinkInsideTest : public DriveBoundaryTest,
                       public ::testing::WithParamInterface<LinkInside> {};

TEST_P(LinkInsideTest, IsTheFileItLeadsTo) {
  const LinkInside& c = GetParam();
  writeDriveFile("keep/t.xls", "an older table\r\n");
  std::string drive = c.driveGivenByALink ? outsidePath("drive-link") : driveRoot();
  if (c.driveGivenByALink) link(driveRoot(), drive);
  std::string target = c.target;
  for (auto [token, text] : {std::pair<std::string, std::string>{"<drive>", drive},
                             {"<name>", std::filesystem::path(driveRoot()).filename()}}) {
    if (auto at = target.find(token); at != std::string::npos)
      target.replace(at, token.size(), text);
  }
  if (c.at == "data/map") std::filesystem::rename(mapDir(), driveRoot() + "/data/real");
  link(target, driveRoot() + "/" + c.at);
  const auto outsideBefore = snapshotTree(outsideDir());

  RunResult result =
      run("abc\n0\n", c.driveGivenByALink ? RunOptions{.driveEnvironment = drive} : RunOptions{});

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  std::ifstream in(driveRoot() + "/" + c.table, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), set_.expectedTableFile());
  EXPECT_EQ(std::filesystem::read_symlink(driveRoot() + "/" + c.at), target) << "still a link";
  EXPECT_EQ(snapshotTree(outsideDir()), outsideBefore) << "nothing outside written or created";
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkInsideTest,
    ::testing::Values(LinkInside{"AbsoluteToAFile", "data/map/abcari.xls", "<drive>/keep/t.xls",
                                 "keep/t.xls"},
                      LinkInside{"AbsoluteToAMissingFile", "data/map/abcari.xls",
                                 "<drive>/keep/new.xls", "keep/new.xls"},
                      LinkInside{"AbsoluteThroughTheLinkTheDriveIsGivenBy", "data/map/abcari.xls",
                                 "<drive>/keep/t.xls", "keep/t.xls", true},
                      LinkInside{"AbsoluteToTheDataDirectory", "data/map", "<drive>/data/real",
                                 "data/real/abcari.xls"},
                      LinkInside{"RelativeOutOfTheDriveAndBackIn", "data/map/abcari.xls",
                                 "../../../<name>/keep/t.xls", "keep/t.xls"}),
    [](const ::testing::TestParamInfo<LinkInside>& info) { return info.param.name; });

TEST_F(DriveBoundaryTest, DataDirectoryOptionIsTheDirectoryWritesStayBeneath) {
  // d:\data\map\ stands for outside/lab itself: a link from there to its parent leads out.
  std::filesystem::create_directory(outsidePath("lab"));
  std::filesystem::rename(mapPath("abc.ari"), outsidePath("lab/abc.ari"));
  std::filesystem::rename(mapPath("abc.se"), outsidePath("lab/abc.se"));
  link("../target.xls", outsidePath("lab/abcari.xls"));
  const auto outsideBefore = snapshotTree(outsideDir());

  RunResult result = run("abc\n0\n", {.args = {"--data-dir", outsidePath("lab")}});

  EXPECT_EQ(result.out, stdoutUpToTableFile());
  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = tableFileDiagnostic(47, kReadOnly)}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotTree(outsideDir()), outsideBefore);
}

TEST_F(DriveBoundaryTest, DriveDirectoryMayItselfBeALink) {
  std::string linked = outsidePath("drive-link");
  link(driveRoot(), linked);

  RunResult result = run("abc\n0\n", {.driveEnvironment = linked});

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
}

}  // namespace
}  // namespace e2e
