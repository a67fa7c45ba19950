#pragma once
// The one click of a setChecked, retried while the control is momentarily not clickable (disabled, hidden,
// moving or covered): each attempt resolves the approved locator again, requires the same frame and the
// approved control state, and clicks a fresh object. Only the deadline ends the waiting.
#include <chrono>
#include <expected>

#include "browser_provider/locator/checked_controls/set_checked_guards.hpp"
#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/locator/click_sequence/click_pause.hpp"

namespace browser_provider {

inline constexpr auto kSameLocatorRetryPause = std::chrono::milliseconds(100);

// The point clicked. A click that may have sent input, a forced one, or one failing for a reason waiting
// cannot cure is reported in setChecked's words at once; a control still not clickable at the deadline is
// actionabilityTimedOut. `pause` empty: a blocking pause on the session's clock.
std::expected<BrowserPageClickPoint, BrowserProgramFailure> retrySameLocatorClick(
    CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedBinding& binding, const BrowserProgramActionApprovalRequest& approval,
    CorvaneZurireviDebuggerPageSession::TimePoint deadline, const ClickPause& pause = {});

}  // namespace browser_provider
