#ifndef ARI2XLS_CONSOLE_STANDARD_STREAMS_H_
#define ARI2XLS_CONSOLE_STANDARD_STREAMS_H_

namespace ari2xls {

/// Gives each standard stream (descriptors 0 to 2) that is closed at start a descriptor of its
/// own on which every read and write fails with EBADF, so that no file opened later can take
/// its number: console output or a message box must never land in a data file. The console on
/// such a stream keeps failing as on a closed one. False when a stream could not be occupied.
bool occupyClosedStandardStreams();

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_STANDARD_STREAMS_H_
