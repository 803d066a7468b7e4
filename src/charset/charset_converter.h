#ifndef ARI2XLS_CHARSET_CHARSET_CONVERTER_H_
#define ARI2XLS_CHARSET_CHARSET_CONVERTER_H_

#include <iconv.h>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

/// Converts texts between the program's code page 932 bytes and the host's character set: the
/// console's lines and the file system's names. Where the host set is ASCII, code page 932 itself
/// or unknown, bytes pass unchanged; a byte that does not convert always passes unchanged.
class CharsetConverter {
 public:
  /// A converter for the host character set `hostCodeset` (as nl_langinfo(CODESET) names it).
  explicit CharsetConverter(std::string_view hostCodeset);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  /// True when no conversion takes place.
  bool passesThrough() const { return toHost_ == kNoConversion; }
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
  static inline const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

  /// How a byte that does not convert is dealt with.
  enum class Unconvertible { kKeep, kFail, kReplace };

  std::optional<std::string> convert(iconv_t descriptor, std::string_view text,
                                     Unconvertible unconvertible);
  /// The length in bytes of the host character that `text` starts with; 1 for a byte that starts
  /// none.
  std::size_t hostCharacterLength(std::string_view text);

  // iconv descriptors carry state, and a signal may close the console from the main thread
  // while the program's thread writes, so each conversion runs alone.
  std::mutex mutex_;
  iconv_t toHost_ = kNoConversion;
  iconv_t fromHost_ = kNoConversion;
  // From the host set to UTF-32, only to tell where a host character ends.
  iconv_t hostToUnicode_ = kNoConversion;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CHARSET_CHARSET_CONVERTER_H_
