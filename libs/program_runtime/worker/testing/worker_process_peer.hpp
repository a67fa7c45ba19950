#pragma once
// For tests: the parent's side of a real worker process, started as its host starts it (the given
// arguments, LANG and a sanitized build's settings alone in the environment, three pipes): write to its input, close it, and wait for
// its end. Each worker's own peer adds how its output is read.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/sanitizer_environment.hpp"

namespace program_runtime::testing {

class WorkerProcessPeer {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout = foundation::testing::kWaitLimit;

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

  // Waits for its end while it has spent at most `cpuTime` of CPU time, the time a CPU limit ends it by,
  // which a loaded machine stretches on the wall clock by any factor. Nothing once it spent more, or
  // when it spends none for `idle` of wall time: it is not going to reach its limit.
  std::optional<platform::ChildTermination> waitForExitWithinCpuTime(std::chrono::seconds cpuTime,
                                                                      std::chrono::seconds idle = std::chrono::seconds(30)) {
    clockid_t clock{};
    if (::clock_getcpuclockid(process_.processID(), &clock) != 0) return waitForExit(std::chrono::milliseconds(0));
    const auto spent = [clock]() -> std::chrono::nanoseconds {
      timespec now{};
      if (::clock_gettime(clock, &now) != 0) return {};  // ended and not yet reaped: its wait answers next
      return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    std::chrono::nanoseconds last{};
    auto progressed = std::chrono::steady_clock::now();
    for (;;) {
      if (auto termination = waitForExit(std::chrono::milliseconds(100))) return termination;
      const auto now = spent();
      if (now > cpuTime) return std::nullopt;
      if (now > last) {
        last = now;
        progressed = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - progressed > idle) {
        return std::nullopt;
      }
    }
  }

 private:
  platform::ChildProcess process_;
};

}  // namespace program_runtime::testing
