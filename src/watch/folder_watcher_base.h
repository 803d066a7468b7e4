#ifndef ARI2XLS_WATCH_FOLDER_WATCHER_BASE_H_
#define ARI2XLS_WATCH_FOLDER_WATCHER_BASE_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "watch/folder_watcher.h"

namespace ari2xls {

/// The bookkeeping of a folder watcher that is the same on every platform: the folders in the
/// order they were added, whether the path of each names a folder and whether the system watches
/// it or it is listed, the last listing of those listed and how the next one differs, the events
/// told and not yet taken, and when the paths are looked at again. The platform's watcher sets,
/// reads and ends the system's watches through the hooks below.
class FolderWatcherBase : public FolderWatcher {
 public:
  void addFolder(const std::string& path) override;
  void waitForChanges(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) override;

 protected:
  using Clock = std::chrono::steady_clock;

  /// How often a folder that is not there is looked for, and a watched one's path looked at: a
  /// parent renamed raises nothing on the folder itself, and a folder renamed or removed need not
  /// end its watch at once.
  static constexpr std::chrono::milliseconds kLookAgain{500};

  /// What is kept of one folder on every platform; the platform's record of it derives from this.
  struct WatchedFolder {
    virtual ~WatchedFolder() = default;
    std::string path{};    ///< as given
    bool present = false;  ///< the path names a folder that is watched or listed
    /// Listed rather than watched, and what the last listing found.
    bool polled = false;
    std::unordered_map<std::string, FileSignature> listed{};
    Clock::time_point nextPoll{};
  };

  /// How setting the system's watch of a folder went.
  enum class WatchStart {
    kWatching,  ///< the system watches the folder from now on
    kNotThere,  ///< the path no longer names the folder found
    kRefused,   ///< the system gives no watch: the folder is listed instead
  };

  /// A watcher of the entries whose names `wanted` accepts.
  explicit FolderWatcherBase(std::function<bool(std::string_view)> wanted);

  /// The platform's record of a folder just added at `path` (its path is set by the caller).
  virtual std::unique_ptr<WatchedFolder> makeFolder(const std::string& path) = 0;
  /// Whether the path of folder `index` names a folder now; notes which one for startWatch()
  /// and stillThere().
  virtual bool findFolder(std::size_t index) = 0;
  /// Sets the system's watch of folder `index` (just found, not polled); with kRefused,
  /// `reason` says why for the kPolling event.
  virtual WatchStart startWatch(std::size_t index, std::string& reason) = 0;
  /// Waits at most `wait` for the system's notifications and tells what they say.
  virtual void waitForNotifications(std::chrono::milliseconds wait) = 0;
  /// Whether the path of folder `index`, which is present, still names the folder found last.
  virtual bool stillThere(std::size_t index) = 0;
  /// Ends the system's watch of folder `index`, where it has one.
  virtual void endWatch(std::size_t index) = 0;

  /// Whether the watcher tells of the entry `name`.
  bool wanted(std::string_view name) const { return wanted_(name); }
  /// Queues an event for the next waitForChanges().
  void tell(std::size_t folder, FolderEventKind kind, std::string name = {});
  /// The path of folder `index` no longer names the folder watched: its watch ends, and it is
  /// told as gone once.
  void lose(std::size_t index);
  /// Looks for the folders that are not there, at the paths of those present, and lists those
  /// that cannot be watched when they are due.
  void lookAtFolders();
  /// Lists folder `index`, which cannot be watched, and tells how it differs from the last
  /// listing.
  void pollFolder(std::size_t index);

  /// How many folders were added.
  std::size_t folderCount() const { return folders_.size(); }
  /// The record of folder `index`, as makeFolder() made it.
  WatchedFolder& watchedFolder(std::size_t index) { return *folders_[index]; }

 private:
  /// Sets the watch of folder `index`, or lists it where no watch can be had; false when the
  /// path names no folder that can be read.
  bool tryToWatch(std::size_t index);

  std::function<bool(std::string_view)> wanted_;
  std::vector<std::unique_ptr<WatchedFolder>> folders_;
  std::vector<FolderEvent> queued_;
  Clock::time_point nextLook_ = Clock::now() + kLookAgain;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WATCH_FOLDER_WATCHER_BASE_H_
