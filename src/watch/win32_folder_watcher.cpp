// The Windows build has no folder watch yet: --watch is refused as not available.

#include <chrono>
#include <ctime>

#include "watch/folder_watcher.h"

namespace ari2xls {

bool folderWatchAvailable() { return false; }

std::unique_ptr<FolderWatcher> makeFolderWatcher(std::function<bool(std::string_view)>) {
  return nullptr;
}

std::string localTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::int64_t wallClockNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace ari2xls
