#pragma once
// For tests: the parent's side of a real worker process, started as its host starts it (the given
// arguments, LANG and a sanitized build's settings alone in the environment, three pipes): write to its input, close it, and wait for
// its end. Each worker's own peer adds how its output is read.
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/sanitizer_environment.hpp"

namespace program_runtime::testing {

class WorkerProcessPeer {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(20);

  WorkerProcessPeer(const platform::ExecutableFile& program, const std::vector<std::string>& arguments)
      : process_(platform::ChildProcess::spawn(program, arguments, platform::withSanitizerEnvironment({"LANG=en_US.UTF-8"}))
                     .value()) {}

  platform::ChildProcess& process() { return process_; }

  bool sendBytes(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto written = ::write(process_.standardInput(), bytes.data(), bytes.size());
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  std::optional<platform::ChildTermination> closeAndWait(std::chrono::milliseconds timeout = kDefaultTimeout) {
    process_.closeStandardInput();
    return waitForExit(timeout);
  }

  std::optional<platform::ChildTermination> waitForExit(std::chrono::milliseconds timeout = kDefaultTimeout) {
    auto termination = process_.waitForExit(timeout);
    return termination ? *termination : std::nullopt;
  }

 private:
  platform::ChildProcess process_;
};

}  // namespace program_runtime::testing
