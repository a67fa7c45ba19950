#include "browser_provider/locator/evaluation/locator_polling.hpp"

#include <boost/asio/io_context.hpp>

#include <algorithm>

#include "foundation/concurrency/spawned_task.hpp"

namespace browser_provider {

void sleepBeforeNextAttempt(const CorvaneZurireviDebuggerPageSession& session,
                            CorvaneZurireviDebuggerPageSession::TimePoint deadline) {
  const auto now = session.clock().now();
  const auto wake = now + std::min<foundation::Clock::Duration>(std::max(deadline - now, foundation::Clock::Duration{}),
                                                                kLocatorPollingInterval);
  if (wake <= now) return;
  // The session lends its clock for reading; a sleep leaves the reading as it is.
  auto& clock = const_cast<foundation::Clock&>(session.clock());
  boost::asio::io_context io;
  foundation::spawnTask(io, clock.sleepUntil(wake), "locator polling pause");
  io.run();
}

}  // namespace browser_provider
