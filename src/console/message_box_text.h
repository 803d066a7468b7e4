#ifndef ARI2XLS_CONSOLE_MESSAGE_BOX_TEXT_H_
#define ARI2XLS_CONSOLE_MESSAGE_BOX_TEXT_H_

#include <string>
#include <string_view>

namespace ari2xls {

/// The OK button of a box as the terminal shows it.
inline constexpr std::string_view kOkButtons = "[OK]";
/// The Yes and No buttons of a question, No the default.
inline constexpr std::string_view kYesNoButtons = "[y/N]";

/// A box as terminal lines: the caption, the text (CR LF as LF, ending in LF), the buttons.
std::string messageBoxText(std::string_view caption, std::string_view text,
                           std::string_view buttons);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_MESSAGE_BOX_TEXT_H_
