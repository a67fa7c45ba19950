#pragma once
// For tests that follow a process up to its ancestors: the parent /proc gives for a process.
#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>

namespace foundation::testing {

// The fourth field of /proc/<pid>/stat, after the parenthesised name (which may hold anything); 0 when
// the process is gone.
inline pid_t parentProcessOf(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return 0;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string state;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent;
}

}  // namespace foundation::testing
