#pragma once
// What the app-server process object needs of the responses relay's supervisor: the relay is a child
// program of its own, started before the app-server and stopped after it. The supervisor belongs to the
// relay's side of the application; this interface keeps the app-server process free of it.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

class VadedResponsesRelay {
 public:
  // Receives the relay's termination status (exit code, or the signal number that ended it).
  using UnexpectedExitHandler = std::function<void(std::int32_t terminationStatus)>;

  virtual ~VadedResponsesRelay() = default;

  // Launches the relay and waits until it is ready; the base URL through which the app-server reaches it.
  // Fails with the relay's cases of VadedAppServerFailure (responsesRelay...), or operationCancelled when
  // the caller is cancelled. `onUnexpectedExit` is called, on any thread, when the relay accepted as ready
  // ends without having been asked to stop.
  virtual boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> start(
      UnexpectedExitHandler onUnexpectedExit) = 0;

  // Stops the current relay child, if any: marks its end as expected, sends SIGTERM, waits the relay's
  // termination time-out, sends SIGKILL and waits again. Whether no relay child runs any more.
  virtual boost::asio::awaitable<bool> terminateChild() = 0;

  // The process identifier of the current relay child; nothing when there is none.
  virtual boost::asio::awaitable<std::optional<std::int32_t>> childProcessIdentifier() = 0;
};

}  // namespace wayfern
