#include "console/japanese_locale.h"

#include <cstdlib>

namespace ari2xls {

// The locale that messages follow, as the POSIX environment names it.
bool environmentIsJapanese() {
  return isJapaneseLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace ari2xls
