#ifndef ARI2XLS_CONSOLE_YES_NO_ANSWER_H_
#define ARI2XLS_CONSOLE_YES_NO_ANSWER_H_

#include <string_view>

namespace ari2xls {

/// True when the typed line answers a Yes/No question with Yes ("y" or "yes" in any case);
/// anything else, an empty line included, is No.
bool isYesAnswer(std::string_view line);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_YES_NO_ANSWER_H_
