#ifndef ARI2XLS_HOSTFS_NAME_CHARSET_H_
#define ARI2XLS_HOSTFS_NAME_CHARSET_H_

#include <optional>
#include <string>
#include <string_view>

#include "charset/charset_converter.h"

namespace ari2xls {

/// The character set of the current locale as nl_langinfo(CODESET) names it; call it after
/// setlocale(LC_ALL, "").
std::string localeCodeset();

/// Turns file-name components from the program's code page 932 bytes into the host's character
/// set, with the console's conversion. Where the host set is ASCII, code page 932 itself or
/// unknown to iconv, bytes pass unchanged.
class NameCharset {
 public:
  /// A converter for the host character set `hostCodeset` (as nl_langinfo(CODESET) names it).
  explicit NameCharset(std::string_view hostCodeset) : converter_(hostCodeset) {}

  /// True when names pass unchanged.
  bool passesUnchanged() const { return converter_.passesThrough(); }
  /// The host bytes of `name`, or nullopt when it does not convert.
  std::optional<std::string> toHost(std::string_view name) {
    return converter_.toHostExactly(name);
  }

 private:
  CharsetConverter converter_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_NAME_CHARSET_H_
