#include "browser_provider/locator/evaluation/locator_polling.hpp"

#include <algorithm>

#include "browser_provider/prepared_sessions/runner/session_clock_pause.hpp"

namespace browser_provider {

void sleepBeforeNextAttempt(const CorvaneZurireviDebuggerPageSession& session,
                            CorvaneZurireviDebuggerPageSession::TimePoint deadline) {
  const auto now = session.clock().now();
  const auto wake = now + std::min<foundation::Clock::Duration>(std::max(deadline - now, foundation::Clock::Duration{}),
                                                                kLocatorPollingInterval);
  if (wake <= now) return;
  pauseOnClock(session.clock(), wake - now);
}

}  // namespace browser_provider
