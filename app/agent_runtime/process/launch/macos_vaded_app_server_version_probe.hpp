#pragma once
// Runs the packaged app-server once with "--version" and accepts only the answer of the runtime
// version we ship. A child that does not exit in time is asked to terminate, then killed.
//
// The probe blocks its caller while it waits (in steps of 25 ms, so a stop request ends the wait
// within one step); run it off any thread that must stay responsive.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "platform/child_process.hpp"

namespace wayfern {

class MacOSVadedAppServerVersionProbe {
 public:
  static constexpr std::string_view kExpectedAnswer = "vaded-app-server 0.156.0";
  static constexpr std::string_view kRuntimeVersion = "0.156.0";
  static constexpr std::size_t kLargestAnswerByteCount = 256;
  static constexpr std::chrono::milliseconds kPollingInterval{25};

  // The probe's child gets `environment` ("NAME=value" entries): the application's own by default.
  MacOSVadedAppServerVersionProbe();
  explicit MacOSVadedAppServerVersionProbe(std::vector<std::string> environment);

  // Runs `executable`: the verified package's open app-server, so the file run is the file checked.
  // The runtime version, or versionProbeLaunchFailed, versionProbeExited, versionProbeTimedOut,
  // versionMismatch or operationCancelled.
  std::expected<std::string, VadedAppServerFailure> probe(const platform::ExecutableFile& executable,
                                                          std::int32_t timeoutMilliseconds,
                                                          std::stop_token cancellation = {}) const;

  // Waits until the child has exited, `timeout` has passed or `cancellation` is requested; the
  // child's termination when it has exited. Standard error is read and discarded while waiting, so
  // a chatty child never blocks on a full pipe.
  static std::optional<platform::ChildTermination> waitForExit(platform::ChildProcess& child,
                                                               std::chrono::milliseconds timeout,
                                                               const std::stop_token& cancellation);

 private:
  std::vector<std::string> environment_;
};

}  // namespace wayfern
