#pragma once
// Runs the packaged app-server once with "--version" and accepts only the answer of the runtime
// version we ship. A child that does not exit in time is asked to terminate, then killed.
//
// The probe never blocks a thread: it waits for its child's end through the child's process
// descriptor, against deadlines on the injected clock and the caller's stop token, on the awaiting
// coroutine's executor (a strand or a single-threaded io_context).
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/executable_file.hpp"

namespace wayfern {

class MacOSVadedAppServerVersionProbe {
 public:
  static constexpr std::string_view kExpectedAnswer = "vaded-app-server 0.156.0";
  static constexpr std::string_view kRuntimeVersion = "0.156.0";
  static constexpr std::size_t kLargestAnswerByteCount = 256;

  // The probe's child gets `environment` ("NAME=value" entries): the application's own by default.
  MacOSVadedAppServerVersionProbe();
  explicit MacOSVadedAppServerVersionProbe(std::vector<std::string> environment);
  // The application's own environment naming `runtimeHome` as the probe's home: another application's
  // claim counts an app-server without a readable home as one using its home (and never retries), so a
  // probe says which home it belongs to.
  static MacOSVadedAppServerVersionProbe forRuntimeHome(const std::filesystem::path& runtimeHome);

  // Runs `executable`: the verified package's open app-server, so the file run is the file checked.
  // The runtime version, or versionProbeLaunchFailed, versionProbeExited, versionProbeTimedOut,
  // versionMismatch or operationCancelled. Each wait lasts at most `timeoutMilliseconds` on `clock`: for
  // the answer, after SIGTERM, after SIGKILL. A stop ends the wait for the answer or after SIGTERM at
  // once; the child is then killed, and the probe still waits (bounded) until it has ended.
  boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> probe(
      platform::ExecutableFile executable, std::int32_t timeoutMilliseconds, foundation::Clock& clock,
      std::stop_token cancellation = {}) const;

 private:
  std::vector<std::string> environment_;
};

}  // namespace wayfern
