/*
 * Copies the first argc entries of argv, which must be non-null.
 */
#include "cli/program_arguments.h"

namespace ari2xls {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace ari2xls
