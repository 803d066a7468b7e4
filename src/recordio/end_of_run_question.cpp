#include "recordio/end_of_run_question.h"

#include <cstdlib>

namespace ari2xls {

void askEndOfRunQuestion(HostConsole&, int) { std::abort(); }

}  // namespace ari2xls
