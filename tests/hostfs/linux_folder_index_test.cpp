#include "hostfs/linux_folder_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hostfs/ascii_case.h"
#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using testing::TempDirectory;

// Runs `change` in a child process and waits for it: the index learns of it as it would of any
// other program working in the folder.
void inAnotherProcess(const std::function<bool()>& change) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(change() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change failed";
}

bool createFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  return fd >= 0 && close(fd) == 0;
}

// What a full read of the folder `directory` finds now: the first entry in byte order that
// differs from `name` only in ASCII letter case.
std::optional<std::string> freshLookup(const std::string& directory, const std::string& name,
                                       bool codePage932 = false) {
  std::optional<std::string> first;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    std::string candidate = entry.path().filename().string();
    if (equalIgnoringAsciiCase(candidate, name, codePage932) && (!first || candidate < *first)) {
      first = candidate;
    }
  }
  // The directory iterator leaves out "." and "..", which a read of the folder holds.
  if (name == "." || name == "..") return name;
  return first;
}

// A descriptor of a directory, closed at the end of its scope.
class DirectoryDescriptor {
 public:
  explicit DirectoryDescriptor(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~DirectoryDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  DirectoryDescriptor(const DirectoryDescriptor&) = delete;
  DirectoryDescriptor& operator=(const DirectoryDescriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Removes `path` and everything in it.
bool removeTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return !error;
}

class FolderIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.makeDirectories("map");
    dir.makeDirectories("other");
  }

  // Looks up two missing names, so that map/ is learnt and watched from then on.
  static void learn(FolderIndex& index, int root) {
    index.caseVariantIn(root, "map", "warm-1");
    index.caseVariantIn(root, "map", "warm-2");
    ASSERT_EQ(index.learntFolders(), 1u);
  }

  // What the index finds for `name` in map/.
  std::optional<std::string> lookUp(const std::string& name) {
    return index.caseVariantIn(root.fd(), "map", name);
  }

  std::string map() const { return dir / "map"; }

  TempDirectory dir;
  DirectoryDescriptor root{dir.path()};
  FolderIndex index{false};
};

// A change another process makes in the folder between two lookups.
struct FolderChange {
  const char* what;
  std::vector<std::string> before;                      // files in map/ at the start
  std::function<bool(const std::string& root)> change;  // made by another process
  const char* expected;  // what "abc.ari" is found as, nullptr for nothing
};

std::optional<std::string> found(const char* name) {
  return name != nullptr ? std::optional<std::string>(name) : std::nullopt;
}

TEST_F(FolderIndexTest, FindsWhatAFreshReadFindsAfterEachChangeByAnotherProcess) {
  const std::vector<FolderChange> changes = {
      {"created in another case",
       {},
       [](const std::string& r) { return createFile(r + "/map/ABC.ARI"); },
       "ABC.ARI"},
      {"removed",
       {"ABC.ARI"},
       [](const std::string& r) { return unlink((r + "/map/ABC.ARI").c_str()) == 0; },
       nullptr},
      {"renamed to another case",
       {"ABC.ARI"},
       [](const std::string& r) {
         return rename((r + "/map/ABC.ARI").c_str(), (r + "/map/Abc.Ari").c_str()) == 0;
       },
       "Abc.Ari"},
      {"a variant earlier in byte order created",
       {"abc.ARI"},
       [](const std::string& r) { return createFile(r + "/map/ABC.ari"); },
       "ABC.ari"},
      {"the first variant removed",
       {"ABC.ari", "abc.ARI"},
       [](const std::string& r) { return unlink((r + "/map/ABC.ari").c_str()) == 0; },
       "abc.ARI"},
      {"renamed in from another folder",
       {},
       [](const std::string& r) {
         return createFile(r + "/other/ABC.ARI") &&
                rename((r + "/other/ABC.ARI").c_str(), (r + "/map/ABC.ARI").c_str()) == 0;
       },
       "ABC.ARI"},
      {"renamed out to another folder",
       {"ABC.ARI"},
       [](const std::string& r) {
         return rename((r + "/map/ABC.ARI").c_str(), (r + "/other/ABC.ARI").c_str()) == 0;
       },
       nullptr},
      {"renamed over another variant",
       {"ABC.ARI", "Abc.ari"},
       [](const std::string& r) {
         return rename((r + "/map/ABC.ARI").c_str(), (r + "/map/Abc.ari").c_str()) == 0;
       },
       "Abc.ari"},
      {"linked in another case",
       {"data"},
       [](const std::string& r) {
         return link((r + "/map/data").c_str(), (r + "/map/aBC.ARI").c_str()) == 0;
       },
       "aBC.ARI"},
      {"a directory made in another case",
       {},
       [](const std::string& r) { return mkdir((r + "/map/ABC.ari").c_str(), 0755) == 0; },
       "ABC.ari"},
      {"the folder replaced by another",
       {"ABC.ARI"},
       [](const std::string& r) {
         return rename((r + "/map").c_str(), (r + "/old").c_str()) == 0 &&
                mkdir((r + "/map").c_str(), 0755) == 0 && createFile(r + "/map/Abc.ari");
       },
       "Abc.ari"},
      {"the folder removed",
       {"ABC.ARI"},
       [](const std::string& r) { return removeTree(r + "/map"); },
       nullptr},
      {"the folder removed and made again",
       {"ABC.ARI"},
       [](const std::string& r) {
         return removeTree(r + "/map") && mkdir((r + "/map").c_str(), 0755) == 0;
       },
       nullptr},
  };
  for (const FolderChange& c : changes) {
    SCOPED_TRACE(c.what);
    TempDirectory root;
    root.makeDirectories("map");
    root.makeDirectories("other");
    for (const std::string& name : c.before) root.writeFile("map/" + name, "x");
    DirectoryDescriptor rootFd(root.path());
    FolderIndex folders(false);
    learn(folders, rootFd.fd());
    ASSERT_EQ(folders.caseVariantIn(rootFd.fd(), "map", "abc.ari"),
              freshLookup(root / "map", "abc.ari"));

    inAnotherProcess([&] { return c.change(root.path()); });

    EXPECT_EQ(freshLookup(root / "map", "abc.ari"), found(c.expected));
    EXPECT_EQ(folders.caseVariantIn(rootFd.fd(), "map", "abc.ari"), found(c.expected));
  }
}

TEST_F(FolderIndexTest, StaysExactThroughARandomRunOfChangesByOtherProcesses) {
  // Spellings of one name and of a second one, created, removed and renamed at random, in the
  // folder and to and from a sibling folder; after every change each spelling is looked up.
  const std::vector<std::string> spellings = {"abc.ari",   "ABC.ARI",   "Abc.ari",  "aBC.ARi",
                                              "s1ari.xls", "S1ARI.XLS", "S1ari.xls"};
  learn(index, root.fd());
  std::mt19937 random(20240601);
  for (int step = 0; step < 150; ++step) {
    const std::string& a = spellings[random() % spellings.size()];
    const std::string& b = spellings[random() % spellings.size()];
    const std::string from = random() % 4 == 0 ? dir / "other" : map();
    const std::string to = random() % 4 == 0 ? dir / "other" : map();
    int kind = static_cast<int>(random() % 3);
    inAnotherProcess([&] {
      // A change that the folder's state does not allow (no such file) changes nothing.
      if (kind == 0) createFile(from + "/" + a);
      if (kind == 1) unlink((from + "/" + a).c_str());
      if (kind == 2) rename((from + "/" + a).c_str(), (to + "/" + b).c_str());
      return true;
    });
    for (const std::string& name : spellings) {
      ASSERT_EQ(lookUp(name), freshLookup(map(), name)) << "step " << step << ", " << name;
    }
  }
  EXPECT_EQ(index.learntFolders(), 1u);
}

TEST_F(FolderIndexTest, ReadsALearntFolderOnlyOnceHoweverManyNamesAreLookedUp) {
  for (int i = 0; i < 300; ++i) dir.writeFile("map/in" + std::to_string(i) + ".ari", "x");
  // As a batch of new tables does: a missing name looked up, then created.
  for (int i = 0; i < 200; ++i) {
    std::string table = "t" + std::to_string(i) + "ari.xls";
    ASSERT_EQ(lookUp(table), std::nullopt);
    ASSERT_TRUE(createFile(map() + "/" + table));
  }
  EXPECT_EQ(lookUp("T7ARI.XLS"), "t7ari.xls");
  // One read at the first lookup, one when the folder is learnt at the second.
  EXPECT_EQ(index.fullReads(), 2u);
}

TEST_F(FolderIndexTest, LearnsALargeFolderAtItsFirstLookup) {
  for (int i = 0; i < 5000; ++i) dir.writeFile("map/old" + std::to_string(i) + ".ari", "");
  for (int i = 0; i < 50; ++i) {
    std::string table = "t" + std::to_string(i) + "ari.xls";
    ASSERT_EQ(lookUp(table), std::nullopt);
    ASSERT_TRUE(createFile(map() + "/" + table));
  }
  EXPECT_EQ(lookUp("OLD4999.ARI"), "old4999.ari");
  EXPECT_EQ(index.learntFolders(), 1u);
  EXPECT_EQ(index.fullReads(), 1u);
}

TEST_F(FolderIndexTest, AVeryLargeFolderLearntAnswersAsAFreshRead) {
  for (int i = 0; i < 12000; ++i) dir.writeFile("map/Old" + std::to_string(i) + ".ari", "");
  std::mt19937 random(3);
  for (int probe = 0; probe < 100; ++probe) {
    std::string name = "oLD" + std::to_string(random() % 13000) + ".ARI";
    ASSERT_EQ(lookUp(name), freshLookup(map(), name)) << name;
  }
  EXPECT_EQ(index.fullReads(), 1u);
}

TEST_F(FolderIndexTest, AnEntryOfTheExactNameWinsOverAnEarlierVariantLearntOrNot) {
  // "ABC.ARI" comes first in byte order, but a dangling link of the exact name is an entry too.
  dir.writeFile("map/ABC.ARI", "x");
  ASSERT_EQ(symlink("nowhere", (map() + "/abc.ari").c_str()), 0);
  dir.writeFile("map/Def.se", "x");
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass == 0 ? "read" : "learnt");
    EXPECT_EQ(index.entryNameIn(root.fd(), "map", "abc.ari"), "abc.ari");
    EXPECT_EQ(index.entryNameIn(root.fd(), "map", "ABC.ari"), "ABC.ARI");
    EXPECT_EQ(index.entryNameIn(root.fd(), "map", "def.SE"), "Def.se");
    EXPECT_EQ(index.entryNameIn(root.fd(), "map", "ghi.ari"), std::nullopt);
  }
  EXPECT_EQ(index.learntFolders(), 1u);
  inAnotherProcess([&] { return unlink((map() + "/abc.ari").c_str()) == 0; });
  EXPECT_EQ(index.entryNameIn(root.fd(), "map", "abc.ari"), "ABC.ARI");
}

TEST_F(FolderIndexTest, LetsGoOfTheFolderUsedLeastRecentlyAndReadsItAfreshWhenItComesBack) {
  // Folders learnt one after another, as a batch over many folders learns them; the first one is
  // looked up again in between, so the second is the one used least recently.
  constexpr std::size_t kFolders = FolderIndex::kMostLearntFolders + 1;
  auto folder = [](std::size_t i) { return "f" + std::to_string(i); };
  for (std::size_t i = 0; i < kFolders; ++i) dir.makeDirectories(folder(i));
  auto learnFolder = [&](std::size_t i) {
    index.caseVariantIn(root.fd(), folder(i), "warm-1");
    index.caseVariantIn(root.fd(), folder(i), "warm-2");
  };
  learnFolder(0);
  learnFolder(1);
  for (std::size_t i = 2; i < kFolders; ++i) {
    EXPECT_EQ(index.caseVariantIn(root.fd(), folder(0), "x"), std::nullopt);
    learnFolder(i);
  }
  EXPECT_EQ(index.learntFolders(), FolderIndex::kMostLearntFolders);

  // Changes by another process in both: the first folder, still learnt, knows its change from
  // the event without a read; the second, let go of, is read afresh and learnt again.
  inAnotherProcess([&] {
    return createFile(dir / (folder(0) + "/ABC.ARI")) && createFile(dir / (folder(1) + "/Abc.ari"));
  });
  std::size_t reads = index.fullReads();
  EXPECT_EQ(index.caseVariantIn(root.fd(), folder(0), "abc.ari"), "ABC.ARI");
  EXPECT_EQ(index.fullReads(), reads);
  EXPECT_EQ(index.caseVariantIn(root.fd(), folder(1), "abc.ari"), "Abc.ari");
  EXPECT_EQ(index.fullReads(), reads + 1);
  EXPECT_EQ(index.learntFolders(), FolderIndex::kMostLearntFolders);
  // The folder learnt again is watched again; the one let go of for it (the third) reads afresh.
  inAnotherProcess([&] {
    return unlink((dir / (folder(1) + "/Abc.ari")).c_str()) == 0 &&
           createFile(dir / (folder(2) + "/aBC.ARI"));
  });
  EXPECT_EQ(index.caseVariantIn(root.fd(), folder(1), "abc.ari"), std::nullopt);
  EXPECT_EQ(index.caseVariantIn(root.fd(), folder(2), "abc.ari"), "aBC.ARI");
  EXPECT_EQ(index.fullReads(), reads + 2);
}

TEST_F(FolderIndexTest, OneLookupInAFolderSetsNoWatch) {
  dir.writeFile("map/ABC.ARI", "x");
  EXPECT_EQ(lookUp("abc.ari"), "ABC.ARI");
  EXPECT_EQ(index.learntFolders(), 0u);
  EXPECT_EQ(index.fullReads(), 1u);
}

TEST_F(FolderIndexTest, AnOverflowingEventQueueMakesTheFolderBeReadAgain) {
  long limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  if (limit <= 0 || limit > 200000) GTEST_SKIP() << "the queue holds " << limit << " events";
  learn(index, root.fd());
  std::size_t readsBefore = index.fullReads();
  // More events than the queue holds, then a file in another case whose event is lost with them.
  inAnotherProcess([&] {
    for (long i = 0; i < limit / 2 + 16; ++i) {
      std::string path = map() + "/flood" + std::to_string(i);
      if (!createFile(path) || unlink(path.c_str()) != 0) return false;
    }
    return createFile(map() + "/ABC.ARI");
  });
  EXPECT_EQ(lookUp("abc.ari"), "ABC.ARI");
  EXPECT_EQ(index.fullReads(), readsBefore + 1);
  // Learnt again: the next change is known from its event.
  inAnotherProcess([&] { return unlink((map() + "/ABC.ARI").c_str()) == 0; });
  EXPECT_EQ(lookUp("abc.ari"), std::nullopt);
  EXPECT_EQ(index.fullReads(), readsBefore + 1);
}

TEST_F(FolderIndexTest, WithoutAWatchEveryLookupReadsTheFolder) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own to check calls";
#endif
  // In a child process that has one descriptor left: the folder opens, the inotify instance
  // does not, so nothing is learnt and each lookup reads the folder as it always did.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int probe = open("/dev/null", O_RDONLY);
    close(probe);
    rlimit one{static_cast<rlim_t>(probe + 1), static_cast<rlim_t>(probe + 1)};
    FolderIndex alone(false);
    if (setrlimit(RLIMIT_NOFILE, &one) != 0) _exit(10);
    for (int i = 0; i < 4; ++i) {
      if (alone.caseVariantIn(root.fd(), "map", "abc.ari") != freshLookup(map(), "abc.ari")) {
        _exit(11);
      }
      if (!createFile(map() + "/ABC" + std::to_string(i) + ".ARI")) _exit(12);
      if (alone.caseVariantIn(root.fd(), "map", "abc0.ari") != "ABC0.ARI") _exit(13);
    }
    _exit(alone.learntFolders() == 0 && alone.fullReads() == 8 ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FolderIndexTest, KeepsCodePage932TrailBytesApartFromLetters) {
  // "ア" is 83 41: its trail byte is an 'A' only to a reader that ignores the code page.
  dir.writeFile("map/\x83\x41.ari", "x");
  FolderIndex cp932(true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cp932.caseVariantIn(root.fd(), "map", "\x83\x61.ari"), std::nullopt);
    EXPECT_EQ(cp932.caseVariantIn(root.fd(), "map", "\x83\x41.ARI"), "\x83\x41.ari");
  }
  EXPECT_EQ(cp932.learntFolders(), 1u);
}

}  // namespace
}  // namespace ari2xls
