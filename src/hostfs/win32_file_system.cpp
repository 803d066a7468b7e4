#include "hostfs/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <utility>

#include "hostfs/ascii_case.h"
#include "hostfs/dos_path.h"
#include "hostfs/win32_error_refusal.h"
#include "hostfs/win32_wide_text.h"

namespace ari2xls {
namespace {

constexpr unsigned kCodePage932 = 932;

OpenResult refused(OpenRefusal refusal, uint32_t error = 0) {
  OpenResult result;
  result.refusal = refusal;
  result.systemError = error;
  return result;
}

// The refusal of an open that failed with `error`, the error code kept for the diagnostic.
OpenResult refusedWithError(uint32_t error) {
  OpenResult result = refusalOfWindowsError(error);
  result.systemError = error;
  return result;
}

// Whether the name component `component` (code page 932 bytes) is a device's: Windows opens
// CON, NUL, COM1 and the rest in every folder, with any extension, and with spaces or dots after
// the name. Opening a device may act on it (a line waits for its carrier) and reading it may
// never end, so such a name is never opened.
bool isDeviceName(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (equalIgnoringAsciiCase(stem, device, false)) return true;
  }
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
    return equalIgnoringAsciiCase(stem.substr(0, 3), "COM", false) ||
           equalIgnoringAsciiCase(stem.substr(0, 3), "LPT", false);
  }
  return false;
}

bool endsWithSeparator(const std::wstring& path) {
  return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

// Opens the folder `path` to look at it. Others may read and write in it, but not rename or
// remove it while it is held, so that what it was found to be stays what the path leads to.
HANDLE openFolder(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path Windows knows the open file `file` by, every link and junction on the way resolved;
// empty where it has none.
std::wstring finalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    // Too small: the length asked for counts the terminating NUL.
    path.assign(length, L'\0');
  }
  return {};
}

// Whether `inner` is `outer` or a path below it; Windows paths ignore the letter case.
bool isWithin(const std::wstring& inner, const std::wstring& outer) {
  if (outer.empty() || inner.size() < outer.size() || outer.size() > INT_MAX) return false;
  if (CompareStringOrdinal(inner.data(), static_cast<int>(outer.size()), outer.data(),
                           static_cast<int>(outer.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return inner.size() == outer.size() || endsWithSeparator(outer) || inner[outer.size()] == L'\\';
}

// The longest pause between two tries of a file another program holds.
constexpr std::chrono::milliseconds kLongestSharingPause{50};

// CreateFileW, tried again for up to `wait` while another program's share mode refuses it, after
// pauses that double from 1 ms, so that a holder that is done soon is waited for and one that
// stays is not. INVALID_HANDLE_VALUE with the error code in `error` where it fails.
HANDLE createSharing(const std::wstring& path, DWORD access, DWORD disposition,
                     std::chrono::milliseconds wait, DWORD& error) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::steady_clock::duration pause = std::chrono::milliseconds(1);
  for (;;) {
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return file;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return file;
    std::this_thread::sleep_for(std::min(pause, deadline - now));
    pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kLongestSharingPause);
  }
}

uint64_t identityIndex(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Windows file times count 100 ns from 1601; the program's from 1970.
constexpr int64_t kEpochTicks = 116444736000000000;
constexpr int64_t kNanosecondsPerTick = 100;

int64_t nanosecondsOf(const FILETIME& time) {
  int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kEpochTicks) * kNanosecondsPerTick;
}

// The file time of `nanoseconds` since 1970, rounded down to its tick; false before 1601.
bool fileTimeOf(int64_t nanoseconds, FILETIME& time) {
  int64_t ticks = nanoseconds / kNanosecondsPerTick;
  if (nanoseconds % kNanosecondsPerTick < 0) --ticks;
  if (ticks < -kEpochTicks) return false;
  uint64_t value = static_cast<uint64_t>(ticks + kEpochTicks);
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return true;
}

// Reads and writes go in pieces a DWORD counts.
constexpr std::size_t kLargestTransfer = 1u << 30;

}  // namespace

Win32FileSystem::Win32FileSystem(DriveMap drives, std::string_view hostCodeset)
    : ownDrives_(std::make_unique<Win32Drives>(std::move(drives), hostCodeset)),
      shared_(*ownDrives_),
      hostCodePage_(hostCodePage(shared_.hostCodeset())) {}

Win32FileSystem::Win32FileSystem(Win32Drives& shared)
    : shared_(shared), hostCodePage_(hostCodePage(shared.hostCodeset())) {}

Win32FileSystem::~Win32FileSystem() {
  while (!replacements_.empty()) dropReplacement(replacements_.begin()->first);
  for (auto& [handle, file] : openFiles_) CloseHandle(file.file);
}

std::string Win32FileSystem::fullPathName(std::string_view name) { return dosFullPathName(name); }

void Win32FileSystem::startDataSet(const DataSetPlace& place) {
  place_ = place;
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_.clear();
}

OpenResult Win32FileSystem::convertName(std::string_view fullName, HostName& name) const {
  DosPath path;
  if (OpenRefusal refusal = parseDosPath(fullName, path); refusal != OpenRefusal::kNone) {
    return refused(refusal);
  }
  std::size_t first = 0;
  std::optional<std::wstring> root;
  // The data set's outputs lie in its output directory, where it has one.
  const std::string_view bare = fullName.substr(0, fullName.find('\0'));
  if (place_.outputDirectory && !path.components.empty() &&
      std::find(place_.outputNames.begin(), place_.outputNames.end(), bare) !=
          place_.outputNames.end()) {
    root = widen(*place_.outputDirectory, hostCodePage_);
    first = path.components.size() - 1;
  } else if (isInDataDirectory(path) && place_.dataDirectory) {
    root = widen(*place_.dataDirectory, hostCodePage_);
    first = kDataDirectoryDepth;
  } else if (std::optional<std::string> mapped = shared_.drives().directoryOf(path.drive)) {
    root = widen(*mapped, hostCodePage_);
  } else {
    // A letter the map has no folder for is the real drive, where there is one.
    wchar_t letter = static_cast<wchar_t>('A' + DriveMap::slotOf(path.drive));
    root = std::wstring{letter, L':', L'\\'};
    if (GetDriveTypeW(root->c_str()) == DRIVE_NO_ROOT_DIR) {
      return refused(OpenRefusal::kInvalidDrive);
    }
  }
  if (!root || root->empty()) return refused(OpenRefusal::kInvalidName);
  name.root = std::move(*root);
  name.path = name.root;
  name.folder = name.root;
  // The names below a folder given with '/' are joined by '/' too, so that a host path shown
  // reads as the folder was written ("/srv/lab/run7/abc.se", "d:\\lab\\abc.se").
  const wchar_t separator =
      name.root.find(L'/') != std::wstring::npos && name.root.find(L'\\') == std::wstring::npos
          ? L'/'
          : L'\\';
  for (std::size_t i = first; i < path.components.size(); ++i) {
    const std::string& component = path.components[i];
    if (isDeviceName(component)) name.device = true;
    std::optional<std::wstring> wide = widen(component, kCodePage932);
    if (!wide) return refused(OpenRefusal::kInvalidName);
    name.folder = name.path;
    if (!endsWithSeparator(name.path)) name.path += separator;
    name.path += *wide;
    name.leaf = std::move(*wide);
  }
  name.endsWithSeparator = path.endsWithSeparator;
  // The entry a batch found for the data set is taken by its own name.
  if (!place_.exactName.empty() && !name.endsWithSeparator && !name.leaf.empty() &&
      fullName.substr(0, fullName.find('\0')) == place_.exactName) {
    if (std::optional<std::wstring> exact = widen(place_.exactEntry, hostCodePage_);
        exact && !exact->empty()) {
      name.path.resize(name.path.size() - name.leaf.size());
      name.leaf = std::move(*exact);
      name.path += name.leaf;
    }
  }
  if (name.endsWithSeparator && !name.leaf.empty()) name.path += separator;
  return {};
}

bool Win32FileSystem::liesInFolder(void* file, const std::wstring& root) {
  HANDLE folder = openFolder(root);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::wstring rootPath = finalPathOf(folder);
  CloseHandle(folder);
  std::wstring filePath = finalPathOf(file);
  return !filePath.empty() && isWithin(filePath, rootPath);
}

bool Win32FileSystem::isInput(uint64_t volume, uint64_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(inputs_.begin(), inputs_.end(), std::pair(volume, index)) != inputs_.end();
}

OpenResult Win32FileSystem::open(std::string_view fullName, OpenMode mode, OpenAccess access) {
  HostName name;
  if (OpenResult result = convertName(fullName, name); result.refusal != OpenRefusal::kNone) {
    return result;
  }
  if (name.device) return refused(OpenRefusal::kAccessDenied);
  bool readWrite = access == OpenAccess::kReadWrite;
  const std::chrono::milliseconds wait = shared_.sharingWait();

  // A folder is never opened as a file; a missing file is created only by an open for writing.
  DWORD attributes = GetFileAttributesW(name.path.c_str());
  bool known = attributes != INVALID_FILE_ATTRIBUTES;
  if (known && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return refused(OpenRefusal::kAccessDenied);
  }

  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  bool triedCreating = false;
  if (readWrite && !known && mode == OpenMode::kCreateIfMissing && !name.leaf.empty()) {
    // A new file is made only in a folder that lies in the drive's folder, held meanwhile so
    // that it stays there, and made exclusively without following a link of its name: a link
    // that leads nowhere yet is dealt with apart.
    HANDLE folder = openFolder(name.folder);
    if (folder == INVALID_HANDLE_VALUE) return refusedWithError(GetLastError());
    if (!liesInFolder(folder, name.root)) {
      CloseHandle(folder);
      return refused(OpenRefusal::kAccessDenied);
    }
    file = CreateFileW(name.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    error = GetLastError();
    CloseHandle(folder);
    if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
        error != ERROR_ALREADY_EXISTS) {
      return refusedWithError(error);
    }
    triedCreating = true;
  }
  if (file == INVALID_HANDLE_VALUE) {
    file = createSharing(name.path, readWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                         OPEN_EXISTING, wait, error);
    // Something has the name that cannot be opened although it could not be created: a link
    // that leads nowhere yet.
    if (file == INVALID_HANDLE_VALUE && triedCreating &&
        (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
      if (OpenResult created = createThroughLink(name); created.refusal != OpenRefusal::kNone) {
        return created;
      }
      file = createSharing(name.path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, wait, error);
    }
    if (file == INVALID_HANDLE_VALUE) return refusalOfWindowsError(error);
  }

  // What was opened is looked at: only a file on a disk is a data file, and a file to be written
  // lies in the drive's folder and is none of the data set's inputs.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    error = GetLastError();
    CloseHandle(file);
    return refused(OpenRefusal::kOther, error);
  }
  if (GetFileType(file) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      (readWrite && (isInput(info.dwVolumeSerialNumber, identityIndex(info)) ||
                     !liesInFolder(file, name.root)))) {
    CloseHandle(file);
    return refused(OpenRefusal::kAccessDenied);
  }
  return addOpenFile(file, info.dwVolumeSerialNumber, identityIndex(info));
}

OpenResult Win32FileSystem::createThroughLink(const HostName& name) {
  // Where a link leads cannot always be known before the file is there (the system resolves it
  // only as it opens): the file is made where it leads, and one made outside the drive's folder
  // is removed again at once.
  HANDLE file = CreateFileW(name.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD error = GetLastError();
  if (file == INVALID_HANDLE_VALUE) return refusalOfWindowsError(error);
  if (liesInFolder(file, name.root)) {
    CloseHandle(file);
    return {};
  }
  // The name led nowhere a moment ago, so an empty file there is the one just made (some
  // systems say that a file made through a link was there already).
  BY_HANDLE_FILE_INFORMATION madeInfo;
  bool created = GetFileInformationByHandle(file, &madeInfo) &&
                 (error != ERROR_ALREADY_EXISTS ||
                  (madeInfo.nFileSizeHigh == 0 && madeInfo.nFileSizeLow == 0));
  std::wstring made = created ? finalPathOf(file) : std::wstring();
  CloseHandle(file);
  if (!made.empty()) removeIfSameFile(made, madeInfo.dwVolumeSerialNumber, identityIndex(madeInfo));
  return refused(OpenRefusal::kAccessDenied);
}

void Win32FileSystem::removeIfSameFile(const std::wstring& path, uint64_t volume, uint64_t index) {
  // Opened by its own path, no link on the way, and removed only where it is still the file that
  // was made: another that has taken the name meanwhile is left alone.
  HANDLE file = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) && info.dwVolumeSerialNumber == volume &&
      identityIndex(info) == index) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  }
  CloseHandle(file);
}

OpenResult Win32FileSystem::addOpenFile(void* file, uint64_t volume, uint64_t index) {
  OpenFile open;
  open.file = file;
  open.volume = volume;
  open.index = index;
  OpenResult result;
  std::lock_guard<std::mutex> lock(mutex_);
  // Numbers are handed out in turn; one still in use after wrapping round is skipped.
  do {
    result.handle = nextHandle_;
    nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
  } while (openFiles_.count(result.handle) != 0);
  openFiles_.emplace(result.handle, open);
  return result;
}

void* Win32FileSystem::fileOf(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = openFiles_.find(handle);
  return found == openFiles_.end() ? nullptr : found->second.file;
}

void* Win32FileSystem::forget(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = openFiles_.find(handle);
  if (found == openFiles_.end()) return nullptr;
  void* file = found->second.file;
  openFiles_.erase(found);
  return file;
}

void Win32FileSystem::advance(int handle, int64_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = openFiles_.find(handle);
  if (found != openFiles_.end()) found->second.position += count;
}

long Win32FileSystem::read(int handle, char* buffer, std::size_t size) {
  HANDLE file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = openFiles_.find(handle);
    if (found == openFiles_.end()) return -static_cast<long>(ERROR_INVALID_HANDLE);
    OpenFile& open = found->second;
    if (!open.wasRead) {
      open.wasRead = true;
      inputs_.emplace_back(open.volume, open.index);
    }
    file = open.file;
  }
  DWORD count = 0;
  if (!ReadFile(file, buffer, static_cast<DWORD>(std::min(size, kLargestTransfer)), &count,
                nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    return -static_cast<long>(error);
  }
  advance(handle, count);
  return static_cast<long>(count);
}

uint32_t Win32FileSystem::write(int handle, const char* data, std::size_t size) {
  HANDLE file = fileOf(handle);
  if (file == nullptr) return ERROR_INVALID_HANDLE;
  while (size > 0) {
    DWORD count = 0;
    if (!WriteFile(file, data, static_cast<DWORD>(std::min(size, kLargestTransfer)), &count,
                   nullptr)) {
      return GetLastError();
    }
    // A write that takes nothing would be retried for ever.
    if (count == 0) return ERROR_WRITE_FAULT;
    advance(handle, count);
    data += count;
    size -= count;
  }
  return 0;
}

uint32_t Win32FileSystem::truncateAtPosition(int handle) {
  HANDLE file;
  LARGE_INTEGER position;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = openFiles_.find(handle);
    if (found == openFiles_.end()) return ERROR_INVALID_HANDLE;
    file = found->second.file;
    position.QuadPart = found->second.position;
  }
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    return GetLastError();
  }
  return 0;
}

uint32_t Win32FileSystem::close(int handle) {
  HANDLE file = forget(handle);
  if (file == nullptr) return ERROR_INVALID_HANDLE;
  // The handle is released even when closing reports an error, so it is never retried.
  return CloseHandle(file) ? 0 : GetLastError();
}

std::string Win32FileSystem::hostPath(std::string_view fullName) {
  HostName name;
  if (convertName(fullName, name).refusal != OpenRefusal::kNone) return {};
  return narrow(name.path, hostCodePage_);
}

std::optional<int64_t> Win32FileSystem::modificationTime(std::string_view fullName) {
  HostName name;
  if (convertName(fullName, name).refusal != OpenRefusal::kNone || name.device) {
    return std::nullopt;
  }
  // Opened to follow links to the file they lead to, for its attributes only: no share mode is
  // in the way of anyone.
  HANDLE file = CreateFileW(name.path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return nanosecondsOf(info.ftLastWriteTime);
}

uint32_t Win32FileSystem::setModificationTime(std::string_view fullName, int64_t nanoseconds) {
  HostName name;
  if (OpenResult result = convertName(fullName, name); result.refusal != OpenRefusal::kNone) {
    return result.systemError != 0 ? result.systemError : ERROR_FILE_NOT_FOUND;
  }
  if (name.device) return ERROR_ACCESS_DENIED;
  FILETIME time;
  if (!fileTimeOf(nanoseconds, time)) return ERROR_INVALID_PARAMETER;
  // Changing a file's time changes the file: only a file on a disk in the drive's folder, and
  // none of the data set's inputs.
  HANDLE file = CreateFileW(name.path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  uint32_t error = 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    error = GetLastError();
  } else if (GetFileType(file) != FILE_TYPE_DISK ||
             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = ERROR_INVALID_PARAMETER;
  } else if (isInput(info.dwVolumeSerialNumber, identityIndex(info))) {
    error = ERROR_ACCESS_DENIED;
  } else if (!liesInFolder(file, name.root)) {
    error = ERROR_NOT_SAME_DEVICE;
  } else if (!SetFileTime(file, nullptr, nullptr, &time)) {
    error = GetLastError();
  }
  CloseHandle(file);
  return error;
}

bool Win32FileSystem::isMissing(std::string_view fullName) {
  HostName name;
  OpenResult result = convertName(fullName, name);
  if (result.refusal != OpenRefusal::kNone || name.device) return false;
  // Opened to follow links: one that leads nowhere is a missing file too.
  HANDLE file = CreateFileW(name.path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace ari2xls

namespace ari2xls {
namespace {

/// Makes each hidden name of this process new, whichever context makes it.
std::atomic<unsigned> hiddenNameCount{0};

}  // namespace

OpenResult Win32FileSystem::openReplacement(std::string_view fullName) {
  HostName name;
  if (OpenResult result = convertName(fullName, name); result.refusal != OpenRefusal::kNone) {
    return result;
  }
  if (name.endsWithSeparator || name.leaf.empty()) return refused(OpenRefusal::kInvalidName);
  if (name.device) return refused(OpenRefusal::kAccessDenied);
  // The folder is held from here to the move, so that the move lands where it was looked at.
  Replacement replacement;
  replacement.folder = openFolder(name.folder);
  if (replacement.folder == INVALID_HANDLE_VALUE) return refusedWithError(GetLastError());
  auto refuse = [&](OpenResult result) {
    CloseHandle(replacement.folder);
    return result;
  };
  if (!liesInFolder(replacement.folder, name.root)) {
    return refuse(refused(OpenRefusal::kAccessDenied));
  }
  // The file replaced keeps the rules of an open for writing: a folder is no file, and a
  // read-only file is not written over (the move would refuse it all the same). A link of that
  // name is replaced itself, so whatever it leads to is never written.
  DWORD attributes = GetFileAttributesW(name.path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      return refuse(refusedWithError(ERROR_ACCESS_DENIED));
    }
  } else if (DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
    return refuse(refusedWithError(error));
  }

  // The hidden name is the entry's own with a dot before it and the process and a count after
  // it, so that no two writers meet on it; an entry of that name is never touched.
  replacement.target = name.path;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    std::wstring hidden = name.folder;
    if (!endsWithSeparator(hidden)) hidden += L'\\';
    hidden += L'.' + name.leaf + L'.' + std::to_wstring(GetCurrentProcessId()) + L'.' +
              std::to_wstring(++hiddenNameCount) + L".tmp";
    file = CreateFileW(hidden.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      replacement.hidden = std::move(hidden);
    } else if (DWORD error = GetLastError();
               error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return refuse(refusedWithError(error));
    }
  }
  if (file == INVALID_HANDLE_VALUE) return refuse(refusedWithError(ERROR_FILE_EXISTS));
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    DWORD error = GetLastError();
    CloseHandle(file);
    DeleteFileW(replacement.hidden.c_str());
    return refuse(refusedWithError(error));
  }
  // Written through the same handles as every data file.
  OpenResult result = addOpenFile(file, info.dwVolumeSerialNumber, identityIndex(info));
  replacements_[result.handle] = std::move(replacement);
  return result;
}

uint32_t Win32FileSystem::writeReplacement(int handle, const char* data, std::size_t size) {
  return write(handle, data, size);
}

uint32_t Win32FileSystem::commitReplacement(int handle) {
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) return ERROR_INVALID_HANDLE;
  Replacement& replacement = found->second;
  // The contents reach the disk before the name does, so that the file in place is never one
  // whose contents are still to come; the file is closed first, as a file is moved by its name,
  // and shown from then on.
  uint32_t error = 0;
  HANDLE file = forget(handle);
  if (file != nullptr) {
    if (!FlushFileBuffers(file)) error = GetLastError();
    if (!CloseHandle(file) && error == 0) error = GetLastError();
  }
  if (error == 0 && !SetFileAttributesW(replacement.hidden.c_str(), FILE_ATTRIBUTE_NORMAL)) {
    error = GetLastError();
  }
  if (error == 0 && !MoveFileExW(replacement.hidden.c_str(), replacement.target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  // Once moved, the hidden name is gone: nothing is left to remove.
  if (error == 0) replacement.hidden.clear();
  dropReplacement(handle);
  return error;
}

void Win32FileSystem::abandonReplacement(int handle) { dropReplacement(handle); }

void Win32FileSystem::dropReplacement(int handle) {
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) return;
  Replacement& replacement = found->second;
  if (HANDLE file = forget(handle); file != nullptr) CloseHandle(file);
  if (!replacement.hidden.empty()) DeleteFileW(replacement.hidden.c_str());
  CloseHandle(replacement.folder);
  replacements_.erase(found);
}

}  // namespace ari2xls
