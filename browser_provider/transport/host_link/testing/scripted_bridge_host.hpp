#pragma once
// For tests: the stand-in bridge host (stand_ins/bridge_host) started as a child with a script, its
// socket and record directories inside a temporary directory, and what it prints read line by line.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "platform/child_process.hpp"

namespace browser_provider::testing {

// The provider failure of a frame read or handshake; a JSON refusal there is a test failure.
inline BrowserProgramFailure programFailureOf(const BrowserProgramFrameReadFailure& failure) {
  const auto* programFailure = std::get_if<BrowserProgramFailure>(&failure);
  if (!programFailure) throw std::runtime_error("a JSON refusal, not a provider failure");
  return *programFailure;
}

class ScriptedBridgeHost {
 public:
  // `executable`: the stand-in itself unless a test runs a copy of it (from a signed package, say).
  ScriptedBridgeHost(const std::filesystem::path& root, const std::vector<std::string>& steps,
                     std::optional<std::filesystem::path> executable = std::nullopt)
      : ScriptedBridgeHost(root, {root / "sockets", root / "records"}, steps, std::move(executable)) {}
  // Publishing in `location` (where a broker child looks, say); the script is written in `root`.
  ScriptedBridgeHost(const std::filesystem::path& root,
                     native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation location,
                     const std::vector<std::string>& steps,
                     std::optional<std::filesystem::path> executable = std::nullopt)
      : location_(std::move(location)) {
    std::string script;
    for (const auto& step : steps) script += step + "\n";
    const auto scriptPath = root / ("script-" + std::to_string(++scripts_) + ".txt");
    foundation::testing::writeTestFile(scriptPath, script);
    auto child = platform::ChildProcess::spawn(
        executable.value_or(foundation::testing::buildPath("CT_STAND_IN_BRIDGE_HOST")),
        {"--sockets", location_.socketDirectory.string(), "--records", location_.recordDirectory.string(), "--script",
         scriptPath.string()},
        {}, platform::ProcessGroup::inherited, platform::StandardErrorTarget::nullDevice);
    if (!child) throw std::runtime_error("cannot start the stand-in bridge host: " + child.error().describe());
    child_.emplace(std::move(*child));
    output_.emplace(child_->standardOutput());
  }
  ~ScriptedBridgeHost() { stop(); }
  ScriptedBridgeHost(const ScriptedBridgeHost&) = delete;
  ScriptedBridgeHost& operator=(const ScriptedBridgeHost&) = delete;

  const native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation& location() const { return location_; }
  pid_t processID() const { return child_->processID(); }

  // The next line the stand-in prints; empty once it has ended.
  std::string line(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return output_->readLine(timeout).value_or("");
  }
  // The record the "publish" step wrote, once it has.
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord published() {
    const std::string printed = line();
    if (!printed.starts_with("published ")) throw std::runtime_error("the stand-in did not publish: " + printed);
    recordPath_ = printed.substr(std::string_view("published ").size());
    auto record = native_host_discovery::decodeDiscoveryRecord(foundation::testing::readTestFile(recordPath_));
    if (!record) throw std::runtime_error("the stand-in's record does not decode");
    return *record;
  }
  const std::filesystem::path& recordPath() const { return recordPath_; }

  // Kills the stand-in and waits for its end; its record and socket stay, as a crashed host's.
  void stop() {
    if (!child_) return;
    (void)child_->sendSignal(SIGKILL);
    (void)child_->waitForExit(std::chrono::seconds(10));
  }

 private:
  static inline int scripts_ = 0;
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation location_;
  std::optional<platform::ChildProcess> child_;
  std::optional<foundation::testing::PipeReader> output_;
  std::filesystem::path recordPath_;
};

}  // namespace browser_provider::testing
