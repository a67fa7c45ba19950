#pragma once
// The memory of a process as the memory figures read it: resident (VmRSS) and proportional (PSS, the
// pages several processes map shared among them), and the web engine's content processes below this one.
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wayfern::bench {

struct ProcessMemory {
  double residentMiB = 0;
  double proportionalMiB = 0;
};

inline ProcessMemory memoryOf(pid_t process) {
  ProcessMemory memory;
  std::ifstream rollup("/proc/" + std::to_string(process) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with("Rss:")) memory.residentMiB = std::stod(line.substr(4)) / 1024.0;
    if (line.starts_with("Pss:")) memory.proportionalMiB = std::stod(line.substr(4)) / 1024.0;
  }
  return memory;
}

// The engine starts its content processes through a launcher, so they are not this one's direct
// children; its network process is not counted.
inline std::vector<pid_t> webProcessesBelowThisOne() {
  std::map<pid_t, std::pair<pid_t, std::string>> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    auto& [parent, name] = processes[std::stoi(id)];
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("Name:\t")) name = line.substr(6);
      if (line.starts_with("PPid:")) parent = std::stoi(line.substr(5));
    }
  }
  std::vector<pid_t> found;
  for (const auto& [id, process] : processes) {
    if (!process.second.starts_with("WebKitWebProces")) continue;
    pid_t ancestor = id;
    for (int depth = 0; depth < 8 && ancestor > 1; ++depth) {
      ancestor = processes.contains(ancestor) ? processes[ancestor].first : 0;
      if (ancestor == ::getpid()) {
        found.push_back(id);
        break;
      }
    }
  }
  return found;
}

}  // namespace wayfern::bench
