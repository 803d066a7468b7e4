#ifndef ARI2XLS_HOSTFS_ASCII_CASE_H_
#define ARI2XLS_HOSTFS_ASCII_CASE_H_

#include <cstddef>
#include <string_view>

namespace ari2xls {

/// Whether the host names `a` and `b` differ only in the case of ASCII letters. With
/// `codePage932` the names are code page 932 bytes, whose trail bytes are never letters.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b, bool codePage932);

/// A hash of the host name `name` with its ASCII letters folded to one case: equal for names
/// that equalIgnoringAsciiCase() finds equal.
std::size_t hashIgnoringAsciiCase(std::string_view name, bool codePage932);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_ASCII_CASE_H_
