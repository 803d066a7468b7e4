#ifndef ARI2XLS_HOSTFS_NAME_CHARSET_H_
#define ARI2XLS_HOSTFS_NAME_CHARSET_H_

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

/// The character set of the current locale as nl_langinfo(CODESET) names it; call it after
/// setlocale(LC_ALL, "").
std::string localeCodeset();

/// Turns file-name components from the program's code page 932 bytes into the host's character
/// set. Where the host set is ASCII, code page 932 itself or unknown to iconv, bytes pass
/// unchanged.
class NameCharset {
 public:
  /// A converter for the host character set `hostCodeset` (as nl_langinfo(CODESET) names it).
  explicit NameCharset(std::string_view hostCodeset);
  ~NameCharset();
  NameCharset(const NameCharset&) = delete;
  NameCharset& operator=(const NameCharset&) = delete;

  /// True when names pass unchanged.
  bool passesUnchanged() const { return toHost_ == kNoConversion; }
  /// The host bytes of `name`, or nullopt when it does not convert.
  std::optional<std::string> toHost(std::string_view name);

 private:
  static inline const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

  iconv_t toHost_ = kNoConversion;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_NAME_CHARSET_H_
