#ifndef ARI2XLS_HOSTFS_WIN32_WIDE_TEXT_H_
#define ARI2XLS_HOSTFS_WIN32_WIDE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

/// The Windows code page of host bytes in the host character set `hostCodeset` (as
/// localeCodeset() names it): UTF-8 where it names UTF-8, code page 932 otherwise, which is what
/// the program's own bytes are.
unsigned hostCodePage(std::string_view hostCodeset);

/// `bytes` in the code page `codePage` as UTF-16, the text Windows names files in; nullopt
/// where a byte sequence is not a character of that code page.
std::optional<std::wstring> widen(std::string_view bytes, unsigned codePage);

/// `text` in the code page `codePage`, each character that code page lacks as '?'.
std::string narrow(std::wstring_view text, unsigned codePage);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_WIN32_WIDE_TEXT_H_
