#ifndef ARI2XLS_RECORDIO_TRACEBACK_TABLE_H_
#define ARI2XLS_RECORDIO_TRACEBACK_TABLE_H_

#include <cstddef>
#include <string>

#include "recordio/call_frames.h"

namespace ari2xls {

/// The table of active call frames shown after a severe diagnostic: a header line and at most
/// 20 frame lines (module, code address, routine, line, source), innermost first.
class TracebackTable {
 public:
  static constexpr std::size_t kMaxFrameLines = 20;
  /// The table for `frames`, empty when not even the first frame can be read.
  static std::string format(const CallFrames& frames);
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_TRACEBACK_TABLE_H_
