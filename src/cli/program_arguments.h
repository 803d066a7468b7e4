#ifndef ARI2XLS_CLI_PROGRAM_ARGUMENTS_H_
#define ARI2XLS_CLI_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace ari2xls {

/// The program's command line, its path first, in the bytes the program works in. On POSIX
/// these are main's `argv` as they are. On Windows they are the process's own command line,
/// taken apart by the system's rules and written in code page 932 whatever the ANSI code page
/// is; a character that code page has no spelling for becomes the control character 1A, which
/// no file name and no wildcard holds, so that such an argument never names another file.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace ari2xls

#endif  // ARI2XLS_CLI_PROGRAM_ARGUMENTS_H_
