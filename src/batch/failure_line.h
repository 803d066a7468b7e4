#ifndef ARI2XLS_BATCH_FAILURE_LINE_H_
#define ARI2XLS_BATCH_FAILURE_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace ari2xls {

/// The system's description of its error code `systemError` (an errno value, or a Windows
/// code on Windows), or strerror's words where the system has none.
std::string systemErrorWords(uint32_t systemError);

/// What the failure `number` of the catalogue is, in plain words: the system's description of
/// `systemError` where the failure carries one, else the system's description of the refusal the
/// failure is (no such file, no access), else the catalogue's plain words.
std::string failureReason(int16_t number, uint32_t systemError);

/// The line that tells a failure in a batch, without the program's name before it:
/// "OPERAND: FILE: REASON (error N)". OPERAND is the data set as the user named it and FILE the
/// host path of the file the failure is in; either is left out where it is empty, FILE where the
/// failure is in the operand's own file. Both are to be quoted already where they need it.
std::string failureLine(std::string_view shownOperand, std::string_view shownFile, int16_t number,
                        uint32_t systemError);

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_FAILURE_LINE_H_
