/*
 * Identifies a folder by the volume serial number and file index that Windows reports for an open
 * handle, so different paths to one folder, links included, give the same pair.
 */
#include <windows.h>

#include "hostfs/folder_identity.h"
#include "hostfs/name_charset.h"
#include "hostfs/win32_wide_text.h"

namespace ari2xls {

std::optional<FolderIdentity> folderIdentity(const std::string& hostPath) {
  std::optional<std::wstring> path = widen(hostPath, hostCodePage(localeCodeset()));
  // An empty path widens successfully, to empty text, so it needs its own test.
  if (!path || path->empty()) return std::nullopt;
  // Looked at only: others may do anything with the folder meanwhile.
  HANDLE folder = CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(folder, &info);
  CloseHandle(folder);
  if (!known) return std::nullopt;
  // Widened before the shift, since 32 is the DWORD's whole width: high 1 and low 2 give
  // 0x100000002.
  return FolderIdentity{
      info.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace ari2xls
