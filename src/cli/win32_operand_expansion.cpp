#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "cli/operand_expansion.h"
#include "cli/operand_wildcards.h"
#include "hostfs/host_path_names.h"

namespace ari2xls {
namespace {

/// The program's code page, in which operands and the names they expand to are written.
constexpr UINT kCodePage = 932;

/// `text` as UTF-16, or nullopt when it is no code page 932 text.
std::optional<std::wstring> wideOf(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

/// The name `wide` in code page 932, or nullopt where a character of it has none there: a name
/// written with a stand-in character would name another entry, or none.
std::optional<std::string> narrowOf(const wchar_t* wide) {
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0,
                                         nullptr, &usedDefault);
  if (length <= 1 || usedDefault) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, -1, narrow.data(), length, nullptr,
                      &usedDefault);
  if (usedDefault) return std::nullopt;
  narrow.pop_back();  // the terminating zero
  return narrow;
}

/// The names of the entries of the folder `folder` (a prefix of an operand, empty for the
/// current folder) that `pattern` matches, sorted.
std::vector<std::string> matchingNames(std::string_view folder, std::string_view pattern) {
  std::vector<std::string> names;
  // Every entry is read and matched here, not by the system's own pattern, which also matches
  // the short 8.3 names ("*.ari" would find "LONGNA~1.ARI" for "longname.aria").
  std::optional<std::wstring> search = wideOf(std::string(folder) + "*");
  if (!search) return names;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW(search->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::optional<std::string> name = narrowOf(entry.cFileName);
    if (!name || *name == "." || *name == "..") continue;
    if (matchesWildcard(pattern, *name)) names.push_back(std::move(*name));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return comesBeforeInExpansion(a, b);
  });
  return names;
}

}  // namespace

std::vector<std::string> expandedOperands(std::vector<std::string> operands) {
  std::vector<std::string> expanded;
  expanded.reserve(operands.size());
  for (std::string& operand : operands) {
    const std::size_t start = hostNameStart(operand);
    const std::string_view folder = std::string_view(operand).substr(0, start);
    const std::string_view pattern = std::string_view(operand).substr(start);
    std::vector<std::string> names;
    if (hasWildcard(pattern)) names = matchingNames(folder, pattern);
    if (names.empty()) {
      expanded.push_back(std::move(operand));
      continue;
    }
    for (const std::string& name : names) expanded.push_back(std::string(folder) + name);
  }
  return expanded;
}

}  // namespace ari2xls
