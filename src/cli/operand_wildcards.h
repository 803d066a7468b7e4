#ifndef ARI2XLS_CLI_OPERAND_WILDCARDS_H_
#define ARI2XLS_CLI_OPERAND_WILDCARDS_H_

#include <string_view>

namespace ari2xls {

// The wildcards of a batch operand's last name where the program expands them itself: '*'
// stands for any run of characters, '?' for one character, every other character for itself
// with ASCII letters in either case (the file system's names are case-insensitive there). Names
// and patterns are code page 932 bytes, taken a character at a time.

/// Whether the name `name` holds a '*' or '?'.
bool hasWildcard(std::string_view name);

/// Whether the name `name` matches the pattern `pattern`. A name that starts with '.' matches
/// only a pattern that does too, as a POSIX shell expands them.
bool matchesWildcard(std::string_view pattern, std::string_view name);

/// The order of the names a pattern expands to: byte order with ASCII letters folded to one
/// case, and byte order between names that differ only in letter case.
bool comesBeforeInExpansion(std::string_view a, std::string_view b);

}  // namespace ari2xls

#endif  // ARI2XLS_CLI_OPERAND_WILDCARDS_H_
