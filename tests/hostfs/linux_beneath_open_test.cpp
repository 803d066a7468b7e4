/*
 * Tests opening a path from a directory descriptor when the result must lie beneath that
 * directory. The fixture builds a fresh tree of files and symbolic links for each test and holds a
 * descriptor of its root; check() opens one case through openBeneath and compares either the
 * negated errno or what the descriptor reads. Each test runs under both resolutions, so the two
 * must agree on results and error codes. Two of the tests also list a directory afterwards, to see
 * that refused opens created nothing there.
 */
#include "hostfs/linux_beneath_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using testing::TempDirectory;

/// The content of a case that opens a directory.
constexpr const char* kDirectory = "<directory>";

/// One open beneath the directory "root" of a fixture tree, and what it must give.
struct BeneathCase {
  const char* what;
  std::string path;  ///< below root
  int flags;         ///< besides O_CLOEXEC
  int error;         ///< 0: opens, and reads `content` (kDirectory: is a directory)
  std::string content = "";
};

/// The tree, in the temporary directory:
///   root/file ("inside"), root/sub/, root/sub/deep ("deep"), root/sub/up -> ../file,
///   root/rel -> sub/deep, root/chain -> rel, root/dirlink -> sub, root/abs -> <abs>/root/file,
///   root/out -> ../outside/file, root/outabs -> <abs>/outside/file, root/outdir -> ../outside,
///   root/dangling -> made.txt, root/danglingout -> ../outside/made.txt, root/loop -> loop,
///   root/absdir -> <abs>/root/sub, root/absroot -> <abs>/root, root/backin -> ../root/file,
///   root/absback -> <abs>/outside/../root/file, root/absvialink -> <abs>/rootlink/sub/deep,
///   root/absleaving -> <abs>/root/../outside/file, root/absdangling -> <abs>/root/sub/made.txt,
///   root/absloop -> <abs>/root/absloop; rootlink -> root; outside/file ("outside").
class BeneathOpenTest : public ::testing::TestWithParam<BeneathResolution> {
 protected:
  // symlink() only stores text, so a link needs no existing target; "made.txt" stays missing so
  // that opening "dangling" with O_CREAT has something to create. Absolute targets are put
  // together here because they hold the temporary directory's path.
  void SetUp() override {
    dir.makeDirectories("root/sub");
    dir.makeDirectories("outside");
    dir.writeFile("root/file", "inside");
    dir.writeFile("root/sub/deep", "deep");
    dir.writeFile("outside/file", "outside");
    link("../file", "root/sub/up");
    link("sub/deep", "root/rel");
    link("rel", "root/chain");
    link("sub", "root/dirlink");
    link(dir / "root/file", "root/abs");
    link("../outside/file", "root/out");
    link(dir / "outside/file", "root/outabs");
    link("../outside", "root/outdir");
    link("made.txt", "root/dangling");
    link("../outside/made.txt", "root/danglingout");
    link("loop", "root/loop");
    link(dir / "root/sub", "root/absdir");
    link(dir / "root", "root/absroot");
    link("../root/file", "root/backin");
    link(dir / "outside/../root/file", "root/absback");
    link(dir / "rootlink/sub/deep", "root/absvialink");
    link(dir / "root/../outside/file", "root/absleaving");
    link(dir / "root/sub/made.txt", "root/absdangling");
    link(dir / "root/absloop", "root/absloop");
    link("root", "rootlink");
    // O_PATH gives a descriptor that only marks a place in the tree: it can be the start of
    // further lookups but cannot be read.
    root = ::open((dir / "root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
  }
  void TearDown() override { ::close(root); }

  // A relative target counts from the directory holding the link, not from the temporary
  // directory: "../file" at root/sub/up leads to root/file.
  void link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), (dir / at).c_str()), 0) << std::strerror(errno);
  }

  /// Opens `c` and checks what it gives.
  void check(const BeneathCase& c) {
    SCOPED_TRACE(c.what);
    int fd = openBeneath(root, c.path, c.flags | O_CLOEXEC, 0644, GetParam());
    if (c.error != 0) {
      // Failure comes back as a negated errno, so EXDEV is expected as -EXDEV. An open that
      // succeeds against expectation still yields a descriptor, which is closed below so that it
      // does not stay open through the later cases.
      EXPECT_EQ(fd, -c.error) << std::strerror(-fd);
      if (fd >= 0) ::close(fd);
      return;
    }
    ASSERT_GE(fd, 0) << std::strerror(-fd);
    struct stat status;
    ASSERT_EQ(fstat(fd, &status), 0);
    if (c.content == kDirectory) {
      EXPECT_TRUE(S_ISDIR(status.st_mode));
    } else {
      char buffer[64];
      // One read is enough, the longest content in the tree being the seven bytes of "outside". A
      // failed read gives -1, taken as length 0 so that it does not turn into a huge size.
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), c.content);
    }
    ::close(fd);
  }

  TempDirectory dir;
  int root = -1;
};

// What counts is where the walk ends, not whether it passes outside on the way: "absback" goes
// through outside/.. and ends at root/file, so it opens, while "absleaving" starts in root and
// ends at outside/file, so it gives EXDEV. A path that is itself absolute is refused even when it
// names a file inside, unlike an absolute link.
TEST_P(BeneathOpenTest, FollowsLinksThatStayBeneathAndRefusesEveryWayOut) {
  const BeneathCase cases[] = {
      {"plain file", "file", O_RDWR, 0, "inside"},
      {"file in a directory", "sub/deep", O_RDWR, 0, "deep"},
      {"link to a file inside", "rel", O_RDWR, 0, "deep"},
      {"chain of links", "chain", O_RDWR, 0, "deep"},
      {"link climbing back to the root", "sub/up", O_RDWR, 0, "inside"},
      {"link to a directory inside", "dirlink/deep", O_RDWR, 0, "deep"},
      {"dot and dot-dot inside", "./sub/../sub/./deep", O_RDWR, 0, "deep"},
      {"directory", "sub", O_RDONLY, 0, kDirectory},
      {"directory by trailing slash", "dirlink/", O_RDONLY, 0, kDirectory},
      {"root itself", ".", O_RDONLY, 0, kDirectory},
      {"link to the parent", "out", O_RDWR, EXDEV},
      {"absolute link to a file inside", "abs", O_RDWR, 0, "inside"},
      {"absolute link to a directory inside", "absdir/deep", O_RDWR, 0, "deep"},
      {"absolute link to the root itself", "absroot/sub/deep", O_RDWR, 0, "deep"},
      {"absolute link through a link to the root", "absvialink", O_RDWR, 0, "deep"},
      {"absolute link out and back in", "absback", O_RDWR, 0, "inside"},
      {"link climbing out and back in", "backin", O_RDWR, 0, "inside"},
      {"dot-dot above the root and back in", "../root/sub/deep", O_RDWR, 0, "deep"},
      {"absolute link in and out again", "absleaving", O_RDONLY, EXDEV},
      {"absolute link loop", "absloop", O_RDONLY, ELOOP},
      {"absolute link outside", "outabs", O_RDONLY, EXDEV},
      {"link to a directory outside", "outdir/file", O_RDWR, EXDEV},
      {"dot-dot above the root", "../outside/file", O_RDONLY, EXDEV},
      {"dot-dot above the root as the last component", "sub/../..", O_RDONLY, EXDEV},
      {"absolute path", dir / "root/file", O_RDONLY, EXDEV},
      {"missing file", "missing", O_RDWR, ENOENT},
      {"missing directory", "missing/file", O_RDWR | O_CREAT, ENOENT},
      {"file used as a directory", "file/x", O_RDWR, ENOTDIR},
      {"file named with a trailing slash", "file/", O_RDONLY, ENOTDIR},
      {"directory for writing", "sub", O_RDWR, EISDIR},
      {"directory by trailing slash for writing", "sub/", O_RDWR | O_CREAT, EISDIR},
      {"missing directory by trailing slash with creation", "new/", O_RDWR | O_CREAT, EISDIR},
      {"missing directory and a dot with creation", "new/.", O_RDWR | O_CREAT, ENOENT},
      {"link loop", "loop", O_RDONLY, ELOOP},
      {"component too long", std::string(300, 'a'), O_RDWR | O_CREAT, ENAMETOOLONG},
  };
  for (const BeneathCase& c : cases) check(c);
  // The cases with O_CREAT all expect an error, so a file left by one of them, such as "new",
  // would show up here as an extra name.
  EXPECT_EQ(dir.entries("root"),
            (std::set<std::string>{"abs",      "absback",     "absdangling", "absdir", "absleaving",
                                   "absloop",  "absroot",     "absvialink",  "backin", "chain",
                                   "dangling", "danglingout", "dirlink",     "file",   "loop",
                                   "out",      "outabs",      "outdir",      "rel",    "sub"}));
}

// A creation through a link is checked twice: the descriptor must read as empty, and the file must
// then exist at the link's target, root/made.txt for "dangling". For the refused ones the error
// alone is not enough, as a file could be made before the refusal.
TEST_P(BeneathOpenTest, CreatesThroughLinksInsideOnly) {
  check({"dangling link inside", "dangling", O_RDWR | O_CREAT, 0, ""});
  EXPECT_EQ(dir.readFile("root/made.txt"), "");
  check({"absolute dangling link inside", "absdangling", O_RDWR | O_CREAT, 0, ""});
  EXPECT_EQ(dir.readFile("root/sub/made.txt"), "");
  check({"dangling link outside", "danglingout", O_RDWR | O_CREAT, EXDEV});
  check({"new file in a directory outside", "outdir/new", O_RDWR | O_CREAT, EXDEV});
  EXPECT_EQ(dir.entries("outside"), std::set<std::string>{"file"}) << "nothing created outside";
}

// The open follows rootlink, as O_NOFOLLOW is absent, so the descriptor stands for root/ itself
// and the boundary is that directory, whatever name led to it.
TEST_P(BeneathOpenTest, RootMayItselfBeALink) {
  int viaLink = ::open((dir / "rootlink").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(viaLink, 0);
  int fd = openBeneath(viaLink, "rel", O_RDONLY | O_CLOEXEC, 0, GetParam());
  EXPECT_GE(fd, 0) << std::strerror(-fd);
  if (fd >= 0) ::close(fd);
  EXPECT_EQ(openBeneath(viaLink, "out", O_RDONLY | O_CLOEXEC, 0, GetParam()), -EXDEV);
  ::close(viaLink);
}

// Runs each TEST_P above once per resolution. The lambda's text ends the test name, as in
// CreatesThroughLinksInsideOnly/Kernel, and must be unique and free of spaces and dashes for
// GoogleTest to accept it.
INSTANTIATE_TEST_SUITE_P(Resolutions, BeneathOpenTest,
                         ::testing::Values(BeneathResolution::kKernel,
                                           BeneathResolution::kComponentWalk),
                         [](const ::testing::TestParamInfo<BeneathResolution>& info) {
                           return info.param == BeneathResolution::kKernel ? "Kernel"
                                                                           : "ComponentWalk";
                         });

}  // namespace
}  // namespace ari2xls
