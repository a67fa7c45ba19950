#pragma once
// For tests: a program started in a process group of its own, the whole group killed and the program
// reaped when the object ends, so nothing it started outlives the test.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "platform/browser_installation/testing/process_group_end.hpp"

extern char** environ;

namespace platform::testing {

class ProcessGroupChild {
 public:
  // `arguments` starts with the program's path; 0 from process() when it could not start. Without an
  // `environment` ("NAME=value" each) the child has this process's.
  explicit ProcessGroupChild(std::vector<std::string> arguments,
                             std::optional<std::vector<std::string>> environment = {}) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment) {
      for (auto& variable : *environment) envp.push_back(variable.data());
      envp.push_back(nullptr);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    if (posix_spawn(&process_, argv[0], nullptr, &attributes, argv.data(), environment ? envp.data() : environ) != 0)
      process_ = 0;
    posix_spawnattr_destroy(&attributes);
    if (process_ > 0) awaitArguments();
  }
  ~ProcessGroupChild() {
    if (process_ <= 0) return;
    endProcessGroup(process_);
    ::waitpid(process_, nullptr, 0);
  }
  ProcessGroupChild(const ProcessGroupChild&) = delete;
  ProcessGroupChild& operator=(const ProcessGroupChild&) = delete;

  pid_t process() const { return process_; }

 private:
  // posix_spawn returns once the child has let go of this process's memory, a moment before the kernel
  // has set the new program's arguments: until then the child's arguments read as none.
  void awaitArguments() const {
    const auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    const std::string file = "/proc/" + std::to_string(process_) + "/cmdline";
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream arguments(file, std::ios::binary);
      if (arguments.get() != std::ifstream::traits_type::eof() || !arguments.is_open()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  pid_t process_ = 0;
};

}  // namespace platform::testing
