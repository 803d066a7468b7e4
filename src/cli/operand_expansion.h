#ifndef ARI2XLS_CLI_OPERAND_EXPANSION_H_
#define ARI2XLS_CLI_OPERAND_EXPANSION_H_

#include <string>
#include <vector>

namespace ari2xls {

/// The batch's operands as it converts them. Where the shell leaves wildcards to the program
/// (Windows), an operand whose last name holds '*' or '?' (cli/operand_wildcards.h) stands for
/// the entries of its folder that the name matches, in comesBeforeInExpansion() order, each
/// written as the operand's folder as given and the entry's name; one that matches nothing stays
/// as it is, and so is reported as a missing file. Where the shell has expanded them already
/// (POSIX), the operands are returned unchanged.
std::vector<std::string> expandedOperands(std::vector<std::string> operands);

}  // namespace ari2xls

#endif  // ARI2XLS_CLI_OPERAND_EXPANSION_H_
