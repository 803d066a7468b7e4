#include "recordio/call_frames.h"

#include <execinfo.h>

#include <algorithm>

namespace ari2xls {

CallFrames CallFrames::capture(std::size_t skip) {
  CallFrames frames;
  int n = backtrace(frames.addresses.data(), static_cast<int>(frames.addresses.size()));
  std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  // The first frame is capture() itself.
  std::size_t drop = std::min(count, skip + 1);
  for (std::size_t i = drop; i < count; ++i) frames.addresses[i - drop] = frames.addresses[i];
  frames.count = count - drop;
  return frames;
}

}  // namespace ari2xls
