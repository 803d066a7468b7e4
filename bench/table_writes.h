#ifndef ARI2XLS_BENCH_TABLE_WRITES_H_
#define ARI2XLS_BENCH_TABLE_WRITES_H_

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace ari2xls::bench {

/// A row of a table file with its line end: six fields of width 10, each ended by a TAB.
constexpr std::string_view kTableRow =
    "       120\t       -35\t         7\t      1500\t       250\t         0\t\r\n";

/// Writes all of `bytes` to `fd` or ends the program: the floors measure, they do not report.
inline void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) std::_Exit(1);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace ari2xls::bench

#endif  // ARI2XLS_BENCH_TABLE_WRITES_H_
