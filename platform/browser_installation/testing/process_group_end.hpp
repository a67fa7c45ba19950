#pragma once
// For tests: ends every process of a group and waits until none of them runs. A browser's helpers go on
// writing into its profile for a moment after its main process ends, and a test that removes that folder
// at once leaves it half removed. An ended member nobody reaps counts as gone once all its threads have.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/testing/eventually.hpp"

namespace platform::testing {

// Whether a task other than the main thread is still listed for the process (that thread's state reads as
// zombie as soon as it has ended, while the others still end and hold the process's files).
inline bool threadsRemain(const std::filesystem::path& process) {
  std::error_code error;
  int tasks = 0;
  for (std::filesystem::directory_iterator task(process / "task", error), end; !error && task != end; task.increment(error)) {
    if (++tasks > 1) return true;
  }
  return false;
}

// Whether a process of `group` is alive: its state in /proc/<pid>/stat is neither zombie nor dead, or a
// thread of it still ends.
inline bool processGroupRuns(pid_t group) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string line;
    if (!std::getline(file, line)) continue;
    // The command name in parentheses may hold spaces: the fields follow its last ')'.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) continue;
    std::istringstream fields(line.substr(nameEnd + 1));
    char state = 0;
    pid_t parent = 0;
    pid_t processGroup = 0;
    if (!(fields >> state >> parent >> processGroup)) continue;
    if (processGroup == group && ((state != 'Z' && state != 'X') || threadsRemain(entry.path()))) return true;
  }
  return false;
}

// Kills what is left of `group` and waits up to `limit` for it to end; false when something still runs.
inline bool endProcessGroup(pid_t group, std::chrono::milliseconds limit = foundation::testing::kWaitLimit) {
  if (group <= 0) return true;
  ::kill(-group, SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (processGroupRuns(group)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace platform::testing
