#ifndef ARI2XLS_CONSOLE_READ_INPUT_H_
#define ARI2XLS_CONSOLE_READ_INPUT_H_

#include <cstddef>
#include <cstdint>

namespace ari2xls {

/// Reads at most `size` bytes from the descriptor `fd` into `buffer`, again after an
/// interruption, and waiting for input where the descriptor was left non-blocking by whoever
/// shares it: the count of bytes read, 0 at the end of the input, or -1 with *systemError set.
std::ptrdiff_t readInput(int fd, char* buffer, std::size_t size, uint32_t* systemError);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_READ_INPUT_H_
