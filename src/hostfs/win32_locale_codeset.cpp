#include "hostfs/name_charset.h"

namespace ari2xls {

std::string localeCodeset() {
  // The console of a Windows program speaks code page 932, the program's own bytes, and file
  // names are UTF-16 whatever the locale: text passes unchanged, and names are converted from
  // code page 932 by the file system itself.
  return "CP932";
}

}  // namespace ari2xls
