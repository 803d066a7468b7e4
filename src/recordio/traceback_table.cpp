#include "recordio/traceback_table.h"

namespace ari2xls {

std::string TracebackTable::format(const CallFrames&) { return {}; }

}  // namespace ari2xls
