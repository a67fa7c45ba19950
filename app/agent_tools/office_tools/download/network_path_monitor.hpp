#pragma once
// Whether the network is usable, as the system's network monitor sees it, and the download's default
// wait for it: one second first, then until the monitor reports a usable path. There is no time limit;
// cancelling the waiting task ends the wait.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <memory>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(NetworkPathStatus, satisfied, unsatisfied, requiresConnection);

class NetworkPathMonitor {
 public:
  using StatusHandler = std::function<void(NetworkPathStatus)>;
  virtual ~NetworkPathMonitor() = default;
  // Reports the current status soon after, then each change, on a thread of the monitor's.
  virtual void start(StatusHandler onStatus) = 0;
  // Once it returns, the handler is not called again.
  virtual void cancel() = 0;
};

// GIO's network monitor, watched from a thread and main context of its own. Available with full or
// limited connectivity is `satisfied`, behind a portal `requiresConnection`, anything else `unsatisfied`.
class GioNetworkPathMonitor final : public NetworkPathMonitor {
 public:
  GioNetworkPathMonitor();
  ~GioNetworkPathMonitor() override;
  void start(StatusHandler onStatus) override;
  void cancel() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

using NetworkPathMonitorFactory = std::function<std::unique_ptr<NetworkPathMonitor>()>;

// Sleeps one second on the continuous clock, then waits for `satisfied` or `requiresConnection`. Fails
// with the cancellation when the task is cancelled, before or after the monitor exists; the monitor is
// cancelled on every path.
boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> waitForNetworkPath(
    foundation::Clock& clock,
    NetworkPathMonitorFactory makeMonitor = [] { return std::make_unique<GioNetworkPathMonitor>(); });

}  // namespace wayfern
