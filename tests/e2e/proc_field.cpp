#include "e2e/proc_field.h"

#include <cstdlib>
#include <fstream>

namespace e2e {

std::optional<long long> procField(pid_t pid, const std::string& file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace e2e
