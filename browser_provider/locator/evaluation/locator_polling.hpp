#pragma once
// The pause between two attempts of a locator wait: at most 100 ms, never past the deadline, slept on the
// session's clock by the thread of the call, which blocks meanwhile.
#include <chrono>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::chrono::milliseconds kLocatorPollingInterval{100};

void sleepBeforeNextAttempt(const CorvaneZurireviDebuggerPageSession& session,
                            CorvaneZurireviDebuggerPageSession::TimePoint deadline);

}  // namespace browser_provider
