#ifndef ARI2XLS_WINDOW_DISPLAY_CHARSET_H_
#define ARI2XLS_WINDOW_DISPLAY_CHARSET_H_

#include <QString>
#include <string>
#include <string_view>

#include "charset/charset_converter.h"

namespace ari2xls {

/// Turns the program's code page 932 bytes into the window's text and typed text back into code
/// page 932. The window shows Unicode whatever the locale, so the conversion always takes place.
class DisplayCharset {
 public:
  DisplayCharset() : converter_("UTF-8") {}

  /// The program's bytes as shown; a byte that does not convert shows as a replacement mark.
  QString toDisplay(std::string_view bytes);
  /// Typed text as the program's bytes; a character code page 932 lacks becomes '?'.
  std::string fromTyped(const QString& text);

 private:
  CharsetConverter converter_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_DISPLAY_CHARSET_H_
