#include "cli/operand_expansion.h"

namespace ari2xls {

// The shell has expanded the wildcards; an operand that still holds one matched nothing there
// or was quoted, and names itself.
std::vector<std::string> expandedOperands(std::vector<std::string> operands) { return operands; }

}  // namespace ari2xls
