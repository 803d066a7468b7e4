/*
 * Keeps a list of folders current and turns what happens to them into a queue of events that
 * waitForChanges() hands out. Each folder is either watched by the system through the platform's
 * hooks or, once a watch is refused, listed at intervals and compared with its previous listing.
 * Between waits, a periodic look finds folders that vanished or returned. Folder indexes are
 * positions in the order of adding, and stay valid because no folder is ever taken out.
 */
#include "watch/folder_watcher_base.h"

#include <algorithm>
#include <utility>

namespace ari2xls {

FolderWatcherBase::FolderWatcherBase(std::function<bool(std::string_view)> wanted)
    : wanted_(std::move(wanted)) {}

void FolderWatcherBase::addFolder(const std::string& path) {
  folders_.push_back(makeFolder(path));
  folders_.back()->path = path;
  std::size_t index = folders_.size() - 1;
  if (!tryToWatch(index)) tell(index, FolderEventKind::kGone);
}

void FolderWatcherBase::waitForChanges(std::chrono::milliseconds timeout,
                                       std::vector<FolderEvent>& events) {
  // Events already queued, such as those from addFolder(), are handed over at once, without a wait
  // or a look at the folders.
  if (queued_.empty()) {
    Clock::time_point now = Clock::now();
    Clock::time_point until = std::min(now + timeout, nextLook_);
    // Rounded up, since a remainder of 0.4 ms cut to 0 would make the caller spin until the look
    // is due.
    waitForNotifications(
        std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Clock::duration(0))));
    if (Clock::now() >= nextLook_) lookAtFolders();
  }
  for (FolderEvent& event : queued_) events.push_back(std::move(event));
  queued_.clear();
}

void FolderWatcherBase::tell(std::size_t folder, FolderEventKind kind, std::string name) {
  queued_.push_back(FolderEvent{.folder = folder, .kind = kind, .name = std::move(name)});
}

bool FolderWatcherBase::tryToWatch(std::size_t index) {
  WatchedFolder& folder = *folders_[index];
  if (!findFolder(index)) return false;
  if (!folder.polled) {
    std::string reason;
    switch (startWatch(index, reason)) {
      case WatchStart::kWatching:
        folder.present = true;
        return true;
      case WatchStart::kNotThere:
        return false;
      case WatchStart::kRefused:
        // Stays set for good: when the folder goes and returns, it is listed again without asking
        // for a watch.
        folder.polled = true;
        tell(index, FolderEventKind::kPolling, std::move(reason));
        break;
    }
  }
  folder.present = true;
  std::vector<FolderEntry> entries;
  if (!listFolder(index, entries)) {
    folder.present = false;
    return false;
  }
  folder.listed.clear();
  // These entries are only the baseline for pollFolder(); no event is told for them.
  for (FolderEntry& entry : entries) folder.listed.emplace(entry.name, entry.signature);
  folder.nextPoll = Clock::now() + kFolderPollInterval;
  return true;
}

void FolderWatcherBase::lose(std::size_t index) {
  WatchedFolder& folder = *folders_[index];
  endWatch(index);
  folder.listed.clear();
  // A folder already absent is not told as gone again.
  if (folder.present) {
    folder.present = false;
    tell(index, FolderEventKind::kGone);
  }
}

void FolderWatcherBase::lookAtFolders() {
  Clock::time_point now = Clock::now();
  nextLook_ = now + kLookAgain;
  for (std::size_t index = 0; index < folders_.size(); ++index) {
    WatchedFolder& folder = *folders_[index];
    if (!folder.present) {
      if (tryToWatch(index)) tell(index, FolderEventKind::kBack);
      continue;
    }
    if (!stillThere(index)) {
      lose(index);
      continue;
    }
    if (folder.polled && now >= folder.nextPoll) pollFolder(index);
  }
}

void FolderWatcherBase::pollFolder(std::size_t index) {
  WatchedFolder& folder = *folders_[index];
  folder.nextPoll = Clock::now() + kFolderPollInterval;
  std::vector<FolderEntry> entries;
  if (!listFolder(index, entries)) {
    lose(index);
    return;
  }
  std::unordered_map<std::string, FileSignature> listed;
  for (FolderEntry& entry : entries) {
    auto before = folder.listed.find(entry.name);
    // A new name or any difference in size, time or node counts; a renamed file gives a change of
    // the new name and a removal of the old.
    if (before == folder.listed.end() || !(before->second == entry.signature)) {
      tell(index, FolderEventKind::kChanged, entry.name);
    }
    listed.emplace(std::move(entry.name), entry.signature);
  }
  for (const auto& [name, signature] : folder.listed) {
    if (!listed.contains(name)) tell(index, FolderEventKind::kRemoved, name);
  }
  folder.listed = std::move(listed);
}

}  // namespace ari2xls
