#include "console/japanese_locale.h"

#include <string_view>

namespace ari2xls {

bool isJapaneseLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    std::string_view name(value);
    if (!name.starts_with("ja")) return false;
    // The language ends the name or is followed by _territory, .codeset or @modifier.
    return name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@';
  }
  return false;
}

}  // namespace ari2xls
