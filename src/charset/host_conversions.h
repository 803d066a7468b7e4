#ifndef ARI2XLS_CHARSET_HOST_CONVERSIONS_H_
#define ARI2XLS_CHARSET_HOST_CONVERSIONS_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

/// The platform's conversions between the program's code page 932 bytes and one host character
/// set, behind CharsetConverter.
class HostConversions {
 public:
  /// Which way a text is converted.
  enum class Direction { kToHost, kFromHost };
  /// How a byte that does not convert is dealt with: kept as it is, failing the whole text, or
  /// its whole host character replaced by '?' (from the host only).
  enum class Unconvertible { kKeep, kFail, kReplace };

  virtual ~HostConversions() = default;

  /// `text` converted `direction`; nullopt only for kFail, when a byte does not convert.
  virtual std::optional<std::string> convert(Direction direction, std::string_view text,
                                             Unconvertible unconvertible) = 0;
};

/// The conversions for the host set `hostCodeset`; null where the platform does not know it.
std::unique_ptr<HostConversions> openHostConversions(const std::string& hostCodeset);

}  // namespace ari2xls

#endif  // ARI2XLS_CHARSET_HOST_CONVERSIONS_H_
