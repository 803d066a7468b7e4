/*
 * Reads counters of a process from the text files and links under /proc, afresh on each call.
 */
#include "e2e/proc_field.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace e2e {

std::optional<long long> procField(pid_t pid, const std::string& file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    // The colon keeps a name from matching a longer one; atoll skips the blanks and stops at the
    // unit, so "VmHWM:  1234 kB" gives 1234.
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
  }
  return std::nullopt;
}

std::optional<long long> inotifyWatchCount(pid_t pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::error_code error;
  std::filesystem::directory_iterator descriptors(process + "/fd", error);
  if (error) return std::nullopt;
  long long watches = 0;
  for (const auto& descriptor : descriptors) {
    // A descriptor closed since it was listed yields an empty path here, so it is skipped and the
    // count goes on.
    std::error_code linkError;
    if (std::filesystem::read_symlink(descriptor.path(), linkError) != "anon_inode:inotify") {
      continue;
    }
    // The fdinfo of an inotify descriptor has one "inotify wd:..." line per watch.
    std::ifstream info(process + "/fdinfo/" + descriptor.path().filename().string());
    std::string line;
    while (std::getline(info, line)) watches += line.rfind("inotify wd:", 0) == 0;
  }
  return watches;
}

}  // namespace e2e
