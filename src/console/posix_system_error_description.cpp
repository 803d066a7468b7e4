#include "console/system_error_description.h"

#include <cstring>

namespace ari2xls {

std::string systemErrorDescription(uint32_t code) {
  int number = static_cast<int>(code);
  // strerrordesc_np knows whether the system has a description at all; strerror_r words it in
  // the locale's language and character set.
  if (code > 0x7fffffffu || strerrordesc_np(number) == nullptr) return {};
  char buffer[256];
  return strerror_r(number, buffer, sizeof buffer);
}

}  // namespace ari2xls
