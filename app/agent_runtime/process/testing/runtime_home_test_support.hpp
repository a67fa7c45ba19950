#pragma once
// For the runtime-home tests: a scripted process table, and the stand-in app-server started as another
// engine with a chosen VADED_HOME.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/process/home/proc_process_table.hpp"
#include "app/agent_runtime/process/home/process_table.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/process_parent.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern::testing {

// Answers exactly what the test put in; remembers which environments were asked for.
class ScriptedProcessTable final : public ProcessTable {
 public:
  std::expected<std::vector<ProcessTableEntry>, ProcessListFailure> list =
      std::vector<ProcessTableEntry>{};
  std::map<pid_t, std::expected<std::string, EnvironmentBlockUnavailable>> environments;
  mutable std::vector<pid_t> examined;
  mutable std::optional<uid_t> askedUser;

  std::expected<std::vector<ProcessTableEntry>, ProcessListFailure> processesOfUser(
      uid_t effectiveUser) const override {
    askedUser = effectiveUser;
    return list;
  }
  std::expected<std::string, EnvironmentBlockUnavailable> environmentBlock(pid_t process) const override {
    examined.push_back(process);
    const auto found = environments.find(process);
    if (found == environments.end()) throw std::logic_error("unscripted process " + std::to_string(process));
    return found->second;
  }
};

// The real proc file system, narrowed to the processes a test started: other programs of this user
// (other test runs among them) may run app-servers of their own at the same time.
class OnlyTheseProcesses final : public ProcessTable {
 public:
  explicit OnlyTheseProcesses(std::set<pid_t> processes) : processes_(std::move(processes)) {}

  std::expected<std::vector<ProcessTableEntry>, ProcessListFailure> processesOfUser(
      uid_t effectiveUser) const override {
    auto entries = proc_.processesOfUser(effectiveUser);
    if (entries) {
      std::erase_if(*entries,
                    [&](const ProcessTableEntry& entry) { return !processes_.contains(entry.processIdentifier); });
    }
    return entries;
  }
  std::expected<std::string, EnvironmentBlockUnavailable> environmentBlock(pid_t process) const override {
    return proc_.environmentBlock(process);
  }

 private:
  ProcProcessTable proc_;
  std::set<pid_t> processes_;
};

// The real proc file system, narrowed to this test program's own children: the app-servers it starts,
// but not those that other test programs running at the same time start (or probe) for homes of theirs.
class ChildrenOfThisProcess final : public ProcessTable {
 public:
  std::expected<std::vector<ProcessTableEntry>, ProcessListFailure> processesOfUser(
      uid_t effectiveUser) const override {
    auto entries = proc_.processesOfUser(effectiveUser);
    if (entries) {
      std::erase_if(*entries, [](const ProcessTableEntry& entry) { return foundation::testing::parentProcessOf(entry.processIdentifier) != ::getpid(); });
    }
    return entries;
  }
  std::expected<std::string, EnvironmentBlockUnavailable> environmentBlock(pid_t process) const override {
    return proc_.environmentBlock(process);
  }

 private:
  ProcProcessTable proc_;
};

// The stand-in app-server, started with exactly `environment` and known to have finished starting:
// it has answered "initialize", so its name and environment are the new program's.
class RunningStandIn {
 public:
  explicit RunningStandIn(const std::vector<std::string>& environment)
      : child_(start(environment)) {
    constexpr std::string_view request = "{\"id\":1,\"method\":\"initialize\",\"params\":{}}\n";
    if (::write(child_.standardInput(), request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      throw std::runtime_error("cannot write to the stand-in");
    }
    char byte = 0;
    do {
      pollfd ready{child_.standardOutput(), POLLIN, 0};
      if (::poll(&ready, 1, 10'000) != 1 || ::read(child_.standardOutput(), &byte, 1) != 1) {
        throw std::runtime_error("the stand-in did not answer");
      }
    } while (byte != '\n');
  }
  ~RunningStandIn() { stop(); }
  RunningStandIn(const RunningStandIn&) = delete;
  RunningStandIn& operator=(const RunningStandIn&) = delete;

  pid_t processID() const { return child_.processID(); }

  // Closing its input ends it; it is reaped before this returns.
  void stop() {
    child_.closeStandardInput();
    if (auto ended = child_.waitForExit(foundation::testing::kWaitLimit); !ended || !*ended) {
      child_.sendSignal(SIGKILL);
      (void)child_.waitForExit(foundation::testing::kWaitLimit);
    }
  }

 private:
  static platform::ChildProcess start(const std::vector<std::string>& environment) {
    auto child =
        platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), {}, environment);
    if (!child) throw std::runtime_error("cannot start the stand-in: " + child.error().describe());
    return std::move(*child);
  }

  platform::ChildProcess child_;
};

}  // namespace wayfern::testing
