#include "watch/folder_watcher_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ari2xls {
namespace {

// A folder of the in-memory host: which folder it is (a new one at the same path gets another
// number) and its regular files.
struct MemoryFolder {
  int identity = 0;
  std::map<std::string, FileSignature> files{};
};

// A watcher over folders kept in memory, by path. The system watches every folder found unless
// `refusal` is set, which it then gives as the reason.
class MemoryFolderWatcher : public FolderWatcherBase {
 public:
  MemoryFolderWatcher(std::map<std::string, MemoryFolder>& host, std::string refusal)
      : FolderWatcherBase([](std::string_view name) { return name.ends_with(".ari"); }),
        host_(host),
        refusal_(std::move(refusal)) {}

  using FolderWatcherBase::lookAtFolders;
  using FolderWatcherBase::lose;
  using FolderWatcherBase::pollFolder;

  bool listFolder(std::size_t folder, std::vector<FolderEntry>& entries) override {
    entries.clear();
    auto found = host_.find(watchedFolder(folder).path);
    if (found == host_.end()) return false;
    for (const auto& [name, signature] : found->second.files) {
      if (wanted(name)) entries.push_back(FolderEntry{.name = name, .signature = signature});
    }
    return true;
  }
  std::optional<FileState> fileState(std::size_t, const std::string&) override {
    return std::nullopt;
  }

  // What waitForChanges() gives now, in a fixed order.
  std::vector<std::tuple<std::size_t, FolderEventKind, std::string>> take() {
    std::vector<FolderEvent> events;
    waitForChanges(std::chrono::milliseconds(0), events);
    std::vector<std::tuple<std::size_t, FolderEventKind, std::string>> told;
    for (FolderEvent& event : events) told.emplace_back(event.folder, event.kind, event.name);
    std::sort(told.begin(), told.end());
    return told;
  }

  // How many system watches are set now.
  int watches() const { return watches_; }

 private:
  struct Record : WatchedFolder {
    int identity = 0;
    bool watched = false;
  };

  Record& record(std::size_t index) { return static_cast<Record&>(watchedFolder(index)); }

  std::unique_ptr<WatchedFolder> makeFolder(const std::string&) override {
    return std::make_unique<Record>();
  }
  bool findFolder(std::size_t index) override {
    auto found = host_.find(record(index).path);
    if (found == host_.end()) return false;
    record(index).identity = found->second.identity;
    return true;
  }
  WatchStart startWatch(std::size_t index, std::string& reason) override {
    if (!refusal_.empty()) {
      reason = refusal_;
      return WatchStart::kRefused;
    }
    record(index).watched = true;
    ++watches_;
    return WatchStart::kWatching;
  }
  void waitForNotifications(std::chrono::milliseconds) override {}
  bool stillThere(std::size_t index) override {
    auto found = host_.find(record(index).path);
    return found != host_.end() && found->second.identity == record(index).identity;
  }
  void endWatch(std::size_t index) override {
    if (!record(index).watched) return;
    record(index).watched = false;
    --watches_;
  }

  std::map<std::string, MemoryFolder>& host_;
  std::string refusal_;
  int watches_ = 0;
};

using Told = std::vector<std::tuple<std::size_t, FolderEventKind, std::string>>;

TEST(FolderWatcherBaseTest, AListedFolderIsToldHowEachListingDiffers) {
  std::map<std::string, MemoryFolder> host;
  host["in"] = {.identity = 1,
                .files = {{"b.ari", {.size = 1}}, {"c.ari", {.size = 1}}, {"d.ari", {.size = 1}}}};
  MemoryFolderWatcher watcher(host, "no watches left");
  watcher.addFolder("in");
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kPolling, "no watches left"}}));

  MemoryFolder& in = host["in"];
  in.files["a.ari"] = {.size = 5};                 // new
  in.files["b.ari"] = {.size = 1, .modified = 7};  // rewritten, as long as before
  in.files.erase("c.ari");                         // removed
  in.files["x.txt"] = {.size = 3};                 // not wanted
  watcher.pollFolder(0);
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kChanged, "a.ari"},
                                  {0, FolderEventKind::kChanged, "b.ari"},
                                  {0, FolderEventKind::kRemoved, "c.ari"}}));
  // The listing compared with is the last one, not the first.
  watcher.pollFolder(0);
  EXPECT_EQ(watcher.take(), Told{});
  in.files["d.ari"].node = 9;  // replaced by another file
  watcher.pollFolder(0);
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kChanged, "d.ari"}}));
  EXPECT_EQ(watcher.watches(), 0);
}

TEST(FolderWatcherBaseTest, AWatchedFolderGoesAndComesBackEachToldOnce) {
  std::map<std::string, MemoryFolder> host;
  MemoryFolderWatcher watcher(host, "");
  watcher.addFolder("in");
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kGone, ""}}));
  watcher.lookAtFolders();
  EXPECT_EQ(watcher.take(), Told{});

  host["in"] = {.identity = 1};
  watcher.lookAtFolders();
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kBack, ""}}));
  EXPECT_EQ(watcher.watches(), 1);

  // Another folder at the same path is not the one watched: its watch ends, and the new one is
  // watched at the next look.
  host["in"] = {.identity = 2};
  watcher.lookAtFolders();
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kGone, ""}}));
  EXPECT_EQ(watcher.watches(), 0);
  watcher.lookAtFolders();
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kBack, ""}}));
  EXPECT_EQ(watcher.watches(), 1);

  // Gone is told once, however often the system says so (a removal and the watch's end).
  host.erase("in");
  watcher.lookAtFolders();
  watcher.lose(0);
  watcher.lookAtFolders();
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kGone, ""}}));
  EXPECT_EQ(watcher.watches(), 0);
}

TEST(FolderWatcherBaseTest, AListedFolderThatReturnsIsListedAfresh) {
  std::map<std::string, MemoryFolder> host;
  host["one"] = {.identity = 1, .files = {{"a.ari", {.size = 1}}}};
  host["two"] = {.identity = 2};
  MemoryFolderWatcher watcher(host, "refused");
  watcher.addFolder("one");
  watcher.addFolder("two");
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kPolling, "refused"},
                                  {1, FolderEventKind::kPolling, "refused"}}));

  // A listing that fails loses the folder; the other folder is untouched.
  host.erase("one");
  watcher.pollFolder(0);
  watcher.pollFolder(1);
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kGone, ""}}));

  // Back with a file of the same name: the listing made at its return is what the next one is
  // compared with, and its polling is not told again.
  host["one"] = {.identity = 3, .files = {{"a.ari", {.size = 2}}, {"b.ari", {.size = 2}}}};
  watcher.lookAtFolders();
  EXPECT_EQ(watcher.take(), (Told{{0, FolderEventKind::kBack, ""}}));
  watcher.pollFolder(0);
  EXPECT_EQ(watcher.take(), Told{});
}

}  // namespace
}  // namespace ari2xls
