#ifndef ARI2XLS_CONSOLE_WRITE_ALL_H_
#define ARI2XLS_CONSOLE_WRITE_ALL_H_

#include <cstdint>
#include <string_view>

namespace ari2xls {

/// Writes all of `bytes` to the descriptor `fd`, again after an interruption and a partial
/// write: 0, or the errno of the write that failed. Nothing is buffered.
uint32_t writeAll(int fd, std::string_view bytes);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_WRITE_ALL_H_
