// The folder watch on Windows: ReadDirectoryChangesW on each folder, and listings where no watch
// can be set.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "console/system_error_description.h"
#include "hostfs/name_charset.h"
#include "hostfs/win32_wide_text.h"
#include "watch/folder_watcher.h"
#include "watch/folder_watcher_base.h"

namespace ari2xls {
namespace {

// Names made, removed or renamed, bytes written and the time of the last write are changes. A
// close after reading or writing alone raises none of these, so the converter's own readings of
// its inputs are no change.
constexpr DWORD kWatchedChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The bytes of changes one read takes; more changes than fit between two reads are an overflow,
// told as a rescan.
constexpr DWORD kChangeBuffer = 64 * 1024;

// Windows file times count 100 ns from 1601; the program's from 1970.
constexpr int64_t kEpochTicks = 116444736000000000;
constexpr int64_t kNanosecondsPerTick = 100;

int64_t nanosecondsOf(const FILETIME& time) {
  int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kEpochTicks) * kNanosecondsPerTick;
}

uint64_t sizeOf(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// A folder or file as Windows tells one from another: its volume and its index there.
struct Identity {
  DWORD volume = 0;
  uint64_t index = 0;
  bool operator==(const Identity& other) const = default;
};

// The identity of the folder `path`; nullopt where the path names no folder.
std::optional<Identity> folderIdentity(const std::wstring& path) {
  HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(folder, &info) != 0 &&
               (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(folder);
  if (!known) return std::nullopt;
  return Identity{.volume = info.dwVolumeSerialNumber,
                  .index = sizeOf(info.nFileIndexHigh, info.nFileIndexLow)};
}

// `path` made whole and given the prefix that has Windows take every name in it as it is: a file
// named CON.ari in the folder is that file, never the console.
std::wstring literalPath(const std::wstring& path) {
  DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

class Win32FolderWatcher : public FolderWatcherBase {
 public:
  explicit Win32FolderWatcher(std::function<bool(std::string_view)> wanted)
      : FolderWatcherBase(std::move(wanted)), codePage_(hostCodePage(localeCodeset())) {}
  ~Win32FolderWatcher() override {
    for (std::size_t index = 0; index < folderCount(); ++index) stopWatching(folderAt(index));
  }

  bool listFolder(std::size_t folder, std::vector<FolderEntry>& entries) override {
    entries.clear();
    const Folder& watched = folderAt(folder);
    if (!watched.named) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((watched.literal + L"\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
      // An empty folder has no entries, not even "." where it is a drive's root.
      return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
      if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
      std::optional<std::string> name = hostName(found.cFileName);
      if (!name || !wanted(*name)) continue;
      // The file index is had only from the file itself.
      std::optional<FileState> state = fileState(folder, *name);
      if (!state) continue;
      entries.push_back(FolderEntry{.name = std::move(*name), .signature = state->signature});
    } while (FindNextFileW(search, &found));
    bool whole = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return whole;
  }

  std::optional<FileState> fileState(std::size_t folder, const std::string& name) override {
    const Folder& watched = folderAt(folder);
    std::optional<std::wstring> wideName = widen(name, codePage_);
    if (!watched.named || !wideName) return std::nullopt;
    std::wstring path = watched.literal + L'\\' + *wideName;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) ||
        (attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
      return std::nullopt;
    }
    // Opened for its attributes alone, sharing everything: no writer or reader is disturbed.
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    bool regular = GetFileInformationByHandle(file, &info) != 0 &&
                   GetFileType(file) == FILE_TYPE_DISK &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(file);
    if (!regular) return std::nullopt;
    // A program writing a file has it open with write access; an open that shares reading only
    // is refused with a sharing violation while any such handle is open. The same refusal comes
    // from a reader that shares nothing, which is waited for as well. The probe is closed at
    // once; a writer that opens the file in that moment is refused as by any such reader.
    HANDLE probe = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    bool writing = probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    return FileState{
        .signature = FileSignature{.size = sizeOf(info.nFileSizeHigh, info.nFileSizeLow),
                                   .modified = nanosecondsOf(info.ftLastWriteTime),
                                   .node = sizeOf(info.nFileIndexHigh, info.nFileIndexLow)},
        .beingWritten = writing};
  }

 private:
  /// A folder watched, and how the system watches it now. Kept at one address: the system
  /// writes into `changes` and `overlapped` while a read is under way.
  struct Folder : WatchedFolder {
    std::wstring wide{};     ///< the path as Windows names it
    std::wstring literal{};  ///< the whole path, each name in it taken as it is
    bool named = false;      ///< false where the path's bytes are no text of the host code page
    Identity identity{};     ///< the folder the path named when it was found
    HANDLE handle = INVALID_HANDLE_VALUE;  ///< the folder, while it is watched
    OVERLAPPED overlapped{};
    bool reading = false;  ///< a read of changes is under way
    alignas(DWORD) char changes[kChangeBuffer];
  };

  Folder& folderAt(std::size_t index) { return static_cast<Folder&>(watchedFolder(index)); }

  std::unique_ptr<WatchedFolder> makeFolder(const std::string& path) override {
    auto folder = std::make_unique<Folder>();
    if (std::optional<std::wstring> wide = widen(path, codePage_)) {
      folder->wide = *wide;
      folder->literal = literalPath(*wide);
      folder->named = true;
    }
    return folder;
  }

  /// `name` in host bytes; nullopt where the host code page cannot name it (no open could reach
  /// the file by those bytes).
  std::optional<std::string> hostName(std::wstring_view name) const {
    std::string bytes = narrow(name, codePage_);
    std::optional<std::wstring> back = widen(bytes, codePage_);
    if (!back || *back != name) return std::nullopt;
    return bytes;
  }

  bool findFolder(std::size_t index) override {
    Folder& folder = folderAt(index);
    if (!folder.named) return false;
    std::optional<Identity> identity = folderIdentity(folder.literal);
    if (!identity) return false;
    folder.identity = *identity;
    return true;
  }

  WatchStart startWatch(std::size_t index, std::string& reason) override {
    Folder& folder = folderAt(index);
    // Shared for deleting too: the watch never keeps the folder from being removed or renamed.
    folder.handle =
        CreateFileW(folder.literal.c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder.handle == INVALID_HANDLE_VALUE) return WatchStart::kNotThere;
    folder.overlapped = OVERLAPPED{};
    folder.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD error = folder.overlapped.hEvent == nullptr ? GetLastError() : ERROR_SUCCESS;
    if (error == ERROR_SUCCESS && !startReading(folder)) error = GetLastError();
    if (error == ERROR_SUCCESS) {
      // The watch is on the folder the path names now; looked at again after it is set.
      if (!stillThere(index)) {
        stopWatching(folder);
        return WatchStart::kNotThere;
      }
      return WatchStart::kWatching;
    }
    stopWatching(folder);
    reason = systemErrorDescription(error);
    if (reason.empty()) reason = "the system refuses its watch, error " + std::to_string(error);
    return WatchStart::kRefused;
  }

  void waitForNotifications(std::chrono::milliseconds wait) override {
    std::vector<HANDLE> signals;
    for (std::size_t index = 0; index < folderCount(); ++index) {
      Folder& folder = folderAt(index);
      if (folder.reading && signals.size() < MAXIMUM_WAIT_OBJECTS) {
        signals.push_back(folder.overlapped.hEvent);
      }
    }
    // Beyond the handles one wait takes, the others' reads are looked at often.
    if (signals.size() == MAXIMUM_WAIT_OBJECTS) {
      wait = std::min(wait, std::chrono::milliseconds(50));
    }
    DWORD millis = static_cast<DWORD>(wait.count());
    if (signals.empty()) {
      Sleep(millis);
    } else {
      WaitForMultipleObjects(static_cast<DWORD>(signals.size()), signals.data(), FALSE, millis);
    }
    for (std::size_t index = 0; index < folderCount(); ++index) takeChanges(index);
  }

  bool stillThere(std::size_t index) override {
    Folder& folder = folderAt(index);
    return folderIdentity(folder.literal) == folder.identity;
  }

  void endWatch(std::size_t index) override { stopWatching(folderAt(index)); }

  /// Asks for the next changes of `folder`; false where the system refuses.
  bool startReading(Folder& folder) {
    folder.reading =
        ReadDirectoryChangesW(folder.handle, folder.changes, kChangeBuffer, FALSE, kWatchedChanges,
                              nullptr, &folder.overlapped, nullptr) != 0;
    return folder.reading;
  }

  /// Ends the watch of `folder`, once the system no longer writes into its buffer.
  void stopWatching(Folder& folder) {
    if (folder.reading) {
      CancelIoEx(folder.handle, &folder.overlapped);
      DWORD bytes = 0;
      GetOverlappedResult(folder.handle, &folder.overlapped, &bytes, TRUE);
      folder.reading = false;
    }
    if (folder.handle != INVALID_HANDLE_VALUE) CloseHandle(folder.handle);
    folder.handle = INVALID_HANDLE_VALUE;
    if (folder.overlapped.hEvent != nullptr) CloseHandle(folder.overlapped.hEvent);
    folder.overlapped.hEvent = nullptr;
  }

  /// Tells the changes a finished read of folder `index` brought, and asks for the next ones.
  void takeChanges(std::size_t index) {
    Folder& folder = folderAt(index);
    if (!folder.reading) return;
    DWORD bytes = 0;
    if (!GetOverlappedResult(folder.handle, &folder.overlapped, &bytes, FALSE)) {
      DWORD error = GetLastError();
      if (error == ERROR_IO_INCOMPLETE) return;
      folder.reading = false;
      if (error == ERROR_NOTIFY_ENUM_DIR) {
        // More changes than the system keeps: the folder is listed afresh.
        tell(index, FolderEventKind::kRescan);
      } else {
        // The folder's handle no longer works: removed, or its volume gone.
        lose(index);
        return;
      }
    } else {
      folder.reading = false;
      if (bytes == 0) {
        // The changes overflowed the buffer: they are lost, and the folder is listed afresh.
        tell(index, FolderEventKind::kRescan);
      } else {
        tellChanges(index, bytes);
      }
    }
    if (!startReading(folder)) lose(index);
  }

  /// Tells the changes in the first `bytes` bytes of folder `index`'s buffer.
  void tellChanges(std::size_t index, DWORD bytes) {
    const char* changes = folderAt(index).changes;
    for (DWORD offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
      const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(changes + offset);
      std::size_t length =
          std::min<std::size_t>(change->FileNameLength,
                                bytes - offset - offsetof(FILE_NOTIFY_INFORMATION, FileName)) /
          sizeof(WCHAR);
      std::wstring_view wideName(change->FileName, length);
      // Only the folder's own entries are watched: a name with a separator is none of them.
      if (!wideName.empty() && wideName.find(L'\\') == std::wstring_view::npos) {
        std::optional<std::string> name = hostName(wideName);
        if (name && wanted(*name)) {
          switch (change->Action) {
            case FILE_ACTION_ADDED:
            case FILE_ACTION_MODIFIED:
            case FILE_ACTION_RENAMED_NEW_NAME:
              tell(index, FolderEventKind::kChanged, std::move(*name));
              break;
            case FILE_ACTION_REMOVED:
            case FILE_ACTION_RENAMED_OLD_NAME:
              tell(index, FolderEventKind::kRemoved, std::move(*name));
              break;
            default:
              break;
          }
        }
      }
      if (change->NextEntryOffset == 0) break;
      offset += change->NextEntryOffset;
    }
  }

  unsigned codePage_;
};

}  // namespace

const char kFolderSeparator = '\\';

bool folderWatchAvailable() { return true; }

std::unique_ptr<FolderWatcher> makeFolderWatcher(std::function<bool(std::string_view)> wanted) {
  return std::make_unique<Win32FolderWatcher>(std::move(wanted));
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
