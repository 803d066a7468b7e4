#ifndef ARI2XLS_CONSOLE_QUOTED_NAME_H_
#define ARI2XLS_CONSOLE_QUOTED_NAME_H_

#include <string>
#include <string_view>

namespace ari2xls {

/// `name` (an operand, a host path, a file name) as it stands in a one-line message: unchanged
/// when it holds no control byte (0x00 to 0x1F, 0x7F) and does not begin with an apostrophe;
/// otherwise in the quotes a POSIX shell reads back as the same bytes, each control byte as a
/// $'\ooo' escape: "a\nb" is shown as 'a'$'\n''b'.
std::string quotedName(std::string_view name);

/// `text` between apostrophes, as an option or an argument is shown in a message; one that holds
/// a control byte is quoted as quotedName() quotes it, so that it stays on its line.
std::string quotedArgument(std::string_view text);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_QUOTED_NAME_H_
