#include "console/japanese_locale.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

namespace ari2xls {

// The locale that messages follow: LC_ALL, LC_MESSAGES or LANG where one is set, as on POSIX
// systems (a script sets LC_ALL=C for the converter's exact texts everywhere), otherwise the
// language of the user's Windows interface.
bool environmentIsJapanese() {
  const char* lcAll = std::getenv("LC_ALL");
  const char* lcMessages = std::getenv("LC_MESSAGES");
  const char* lang = std::getenv("LANG");
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value != nullptr && *value != '\0') return isJapaneseLocale(lcAll, lcMessages, lang);
  }
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

}  // namespace ari2xls
