#pragma once
// For the tests of the session's own ending: the processes under a process, and a check that they
// have all ended.
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace platform::testing {

// Every descendant of `ancestor`, by process ID, with its command name.
inline std::map<pid_t, std::string> descendantsOf(pid_t ancestor) {
  std::map<pid_t, std::string> found;
  std::vector<pid_t> parents{ancestor};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    std::error_code gone;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", gone)) {
      std::ifstream children(task.path() / "children");
      for (pid_t child = 0; children >> child;) {
        std::ifstream command("/proc/" + std::to_string(child) + "/comm");
        std::getline(command, found[child]);
        parents.push_back(child);
      }
    }
  }
  return found;
}

// Watches processes through pidfds, so that a recycled process ID never passes for one of them.
class ProcessWatch {
 public:
  explicit ProcessWatch(const std::map<pid_t, std::string>& processes) {
    for (const auto& [processID, name] : processes) {
      const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, processID, 0));
      if (descriptor >= 0) watched_.emplace(descriptor, name + " " + std::to_string(processID));
    }
  }
  ~ProcessWatch() {
    for (const auto& [descriptor, name] : watched_) ::close(descriptor);
  }
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // "name pid" of each process still running once `timeout` has passed.
  std::vector<std::string> stillRunningAfter(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> running;
    for (const auto& [descriptor, name] : watched_) {
      pollfd end{descriptor, POLLIN, 0};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (::poll(&end, 1, static_cast<int>(std::max(left, std::chrono::milliseconds(0)).count())) != 1) {
        running.push_back(name);
      }
    }
    return running;
  }

 private:
  std::map<int, std::string> watched_;
};

}  // namespace platform::testing
