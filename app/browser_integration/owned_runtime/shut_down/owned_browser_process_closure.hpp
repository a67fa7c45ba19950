#pragma once
// How the app-server process ends the owned browser's registered processes with the runtime: seal the
// process-lifecycle service and wait up to 20 s for every registration to finish; failing that, keep the
// reason and kill what is left by process descriptor, confirming within 3 s. Later, once the turn-source
// service has stopped, the service is stopped off the caller's strand.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

class MacOSOwnedBrowserProcessLifecycleService;

struct OwnedBrowserProcessClosure {
  // Every registered process is known to have ended (a lost receipt included); the runtime's descendants
  // count as ended.
  bool descendantsEnded = false;
  // They ended, but some helper's closed exchange never completed: the generation directory stays.
  bool receiptLostAfterExit = false;
  // "processLifecycleClosure." and the wait's failure, when the wait did not end cleanly.
  std::optional<std::string> reason;
  friend bool operator==(const OwnedBrowserProcessClosure&, const OwnedBrowserProcessClosure&) = default;
};

inline constexpr std::int64_t kOwnedBrowserExitWaitMilliseconds = 20'000;
inline constexpr std::int64_t kOwnedBrowserKillConfirmationMilliseconds = 3'000;

// The limits are the app-server's; tests shorten them.
boost::asio::awaitable<OwnedBrowserProcessClosure> closeOwnedBrowserProcesses(
    MacOSOwnedBrowserProcessLifecycleService& service,
    std::int64_t exitWaitMilliseconds = kOwnedBrowserExitWaitMilliseconds,
    std::int64_t killConfirmationMilliseconds = kOwnedBrowserKillConfirmationMilliseconds);

// Stops the service on `blocking`, so the caller's strand never waits for the service's own threads.
boost::asio::awaitable<void> stopOwnedBrowserProcessLifecycle(MacOSOwnedBrowserProcessLifecycleService& service,
                                                              foundation::BlockingExecutor& blocking);

}  // namespace wayfern
