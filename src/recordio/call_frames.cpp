#include "recordio/call_frames.h"

#include <unwind.h>

#include <cstdint>

namespace ari2xls {
namespace {

struct Walk {
  CallFrames* frames;
  std::size_t skip;
};

_Unwind_Reason_Code takeFrame(struct _Unwind_Context* context, void* argument) {
  Walk& walk = *static_cast<Walk*>(argument);
  if (walk.skip > 0) {
    --walk.skip;
    return _URC_NO_REASON;
  }
  CallFrames& frames = *walk.frames;
  if (frames.count == frames.addresses.size()) return _URC_END_OF_STACK;
  void* address = reinterpret_cast<void*>(_Unwind_GetIP(context));
  frames.addresses[frames.count++] = address;
  return address == nullptr ? _URC_END_OF_STACK : _URC_NO_REASON;
}

}  // namespace

CallFrames CallFrames::capture(std::size_t skip) {
  // The unwinder linked into the program walks the stack without loading a library at the
  // moment of failure. The first frame is capture() itself.
  CallFrames frames;
  Walk walk{&frames, skip + 1};
  _Unwind_Backtrace(takeFrame, &walk);
  return frames;
}

}  // namespace ari2xls
