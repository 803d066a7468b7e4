/*
 * Reports the current locale's codeset, so an earlier setlocale() decides the answer.
 */
#include "hostfs/name_charset.h"

#include <langinfo.h>

namespace ari2xls {

std::string localeCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

}  // namespace ari2xls
