/*
 * Builds the whole box as one string in a single pass over the text.
 */
#include "console/message_box_text.h"

#include <cstddef>

namespace ari2xls {

std::string messageBoxText(std::string_view caption, std::string_view text,
                           std::string_view buttons) {
  std::string box;
  box.reserve(caption.size() + text.size() + buttons.size() + 3);
  box.append(caption);
  box.push_back('\n');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    box.push_back(text[i]);
  }
  // Empty text needs its own test: the caption's LF already ends the box, yet a blank line is
  // still added.
  if (text.empty() || box.back() != '\n') box.push_back('\n');
  box.append(buttons);
  box.push_back('\n');
  return box;
}

}  // namespace ari2xls
