#ifndef ARI2XLS_RECORDIO_CALL_FRAMES_H_
#define ARI2XLS_RECORDIO_CALL_FRAMES_H_

#include <array>
#include <cstddef>

namespace ari2xls {

/// The code addresses of the active call frames at one point, innermost first.
struct CallFrames {
  static constexpr std::size_t kCapacity = 64;
  std::array<void*, kCapacity> addresses{};
  std::size_t count = 0;

  /// The frames of the caller of capture(), leaving out `skip` further frames of the caller's own
  /// helpers so that the walk starts at the point of failure.
  static CallFrames capture(std::size_t skip = 0);
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_CALL_FRAMES_H_
