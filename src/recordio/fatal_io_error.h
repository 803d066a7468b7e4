#ifndef ARI2XLS_RECORDIO_FATAL_IO_ERROR_H_
#define ARI2XLS_RECORDIO_FATAL_IO_ERROR_H_

#include <cstdint>
#include <optional>
#include <string>

#include "recordio/call_frames.h"

namespace ari2xls {

/// Severity class of a diagnostic; every failure this program can reach is severe.
enum class Severity { kNone, kInfo, kWarning, kError, kSevere };

/// A failure that ends the run. It is thrown where it is met and shown by reportFatalError at the
/// top of the program's thread; nothing in between catches it.
struct FatalIoError {
  int16_t number = 0;
  Severity severity = Severity::kSevere;
  std::optional<int32_t> unit;  ///< absent for failures without a unit
  std::string fileName;         ///< as recorded when the unit was connected
  uint32_t systemError = 0;     ///< the system's error code, 0 when there is none
  CallFrames frames;            ///< where the failure was met
};

/// Raises the failure `number` (its severity from the catalog) naming `unit` and `fileName`.
[[noreturn]] void raiseFatalError(int16_t number, std::optional<int32_t> unit = std::nullopt,
                                  std::string fileName = {}, uint32_t systemError = 0);

// Diagnostic numbers this program raises.
inline constexpr int16_t kPermissionDenied = 9;
inline constexpr int16_t kRecordTooLong = 22;
inline constexpr int16_t kEndOfFile = 24;
inline constexpr int16_t kFileNotFound = 29;
inline constexpr int16_t kOpenFailure = 30;
inline constexpr int16_t kWriteError = 38;
inline constexpr int16_t kReadError = 39;
inline constexpr int16_t kNoMemory = 41;
inline constexpr int16_t kNoSuchDevice = 42;
inline constexpr int16_t kBadFileName = 43;
inline constexpr int16_t kWriteToReadOnly = 47;
inline constexpr int16_t kSyntaxError = 59;
inline constexpr int16_t kConversionError = 64;
inline constexpr int16_t kBoundsExceeded = 161;
inline constexpr int16_t kDivisionFlaw = 201;

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_FATAL_IO_ERROR_H_
