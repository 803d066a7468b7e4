#ifndef ARI2XLS_CONSOLE_WIN32_CONSOLE_TEXT_H_
#define ARI2XLS_CONSOLE_WIN32_CONSOLE_TEXT_H_

#include <string>
#include <string_view>

namespace ari2xls {

// A console is read and written in UTF-16, whatever its code pages are set to; the program's
// texts are code page 932 bytes.

/// The code page 932 bytes `text` as UTF-16 for the screen; a byte that is no character shows
/// as the system's stand-in for it.
std::wstring consoleTextOf(std::string_view text);

/// `text` without its terminal control sequences (ESC [ parameters, then a final letter), for a
/// console too old to take them: the erasing that one would do is left undone, and nothing of it
/// shows as characters.
std::wstring withoutControlSequences(std::wstring_view text);

/// Typed UTF-16 `typed` as code page 932 bytes, each character that has no code page 932 form
/// replaced by '?', so that it can never stand for another character.
std::string typedCodePage932Of(std::wstring_view typed);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_WIN32_CONSOLE_TEXT_H_
