#ifndef ARI2XLS_CHARSET_CHARSET_CONVERTER_H_
#define ARI2XLS_CHARSET_CHARSET_CONVERTER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

class HostConversions;

/// Converts texts between the program's code page 932 bytes and the host's character set: the
/// console's lines and the file system's names. Where the host set is ASCII, code page 932 itself
/// or unknown, bytes pass unchanged; a byte that does not convert always passes unchanged.
class CharsetConverter {
 public:
  /// A converter for the host character set `hostCodeset`, as the host names the locale's set.
  explicit CharsetConverter(std::string_view hostCodeset);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  /// True when no conversion takes place.
  bool passesThrough() const { return conversions_ == nullptr; }
  /// The program's bytes `text` in the host's character set.
  std::string toHost(std::string_view text);
  /// The host's bytes `text` as the program's code page 932 bytes.
  std::string fromHost(std::string_view text);
  /// Typed host bytes `text` as code page 932 bytes, each character that has no code page 932
  /// form (or is no character of the host set) replaced by '?': passed through, its bytes would
  /// read as other characters.
  std::string typedFromHost(std::string_view text);
  /// The program's bytes `text` in the host's character set, or nullopt when a byte does not
  /// convert: a file name must never reach the file system half converted.
  std::optional<std::string> toHostExactly(std::string_view text);
  /// The host's bytes `text` as code page 932 bytes, or nullopt when a byte does not convert.
  std::optional<std::string> fromHostExactly(std::string_view text);

 private:
  /// The platform's conversions; null where the bytes pass unchanged.
  std::unique_ptr<HostConversions> conversions_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CHARSET_CHARSET_CONVERTER_H_
