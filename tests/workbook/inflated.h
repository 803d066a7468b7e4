#ifndef ARI2XLS_TESTS_WORKBOOK_INFLATED_H_
#define ARI2XLS_TESTS_WORKBOOK_INFLATED_H_

#include <zlib.h>

#include <optional>
#include <string>
#include <string_view>

namespace ari2xls::testing {

/// The raw deflate stream `deflated` inflated by zlib, or nothing when it is not one whole
/// stream of at most 2 MiB.
inline std::optional<std::string> inflated(std::string_view deflated) {
  std::string out(1 << 21, '\0');
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  // The stream ends with its last block, and nothing follows it.
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  out.resize(z.total_out);
  inflateEnd(&z);
  return whole ? std::optional(out) : std::nullopt;
}

}  // namespace ari2xls::testing

#endif  // ARI2XLS_TESTS_WORKBOOK_INFLATED_H_
