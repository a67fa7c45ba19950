#pragma once
// An approved setChecked carried out: the approval must be the request's, the control is checked twice
// more, clicked once (waiting while it is not clickable), found again and required to show the requested
// state. An approved no-op sends no input and only confirms the state. Each stage has a page session of its
// own, and each answers the call's result object.
#include <expected>
#include <optional>

#include "browser_provider/locator/checked_controls/same_locator_click_retry.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"

namespace browser_provider {

// Beyond the call's own time-out, what a stage's DevTools commands may take.
inline constexpr std::chrono::seconds kSetCheckedSessionAllowance{10};

// A setChecked stage's session on the request's tab, ending the time-out plus the allowance from now.
CorvaneZurireviDebuggerPageSession makeSetCheckedSession(PageSessionConnection& connection,
                                                         const foundation::Clock& clock,
                                                         const BrowserPageSetCheckedRequest& request);

// The control found by the request's plan and its state, for the approval.
std::expected<BrowserPageSetCheckedBinding, BrowserProgramFailure> prepareSetCheckedApproval(
    PageSessionConnection& connection, const foundation::Clock& clock, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedRequest& request);

// The approved change that needs a click. A verification failure other than a wrong state leaves the
// outcome unknown, since the click was sent.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeLocatorSetChecked(
    PageSessionConnection& connection, const foundation::Clock& clock, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedRequest& request, const BrowserProgramActionApprovalRequest& approval,
    BrowserProgramInvocationContext& invocation, const ClickPause& pause = {});

// The approved change already in effect: confirmed in a session of its own, performed false.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> confirmLocatorSetCheckedNoOp(
    PageSessionConnection& connection, const foundation::Clock& clock, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedBinding& binding);

// The call's result; with `performed` false it reports no point and no input events.
BrowserProgramJSONValue setCheckedResultJSON(const BrowserPageSetCheckedBinding& binding,
                                             const BrowserPageLocatedElement& element,
                                             const BrowserPageCheckedControlBinding& observed,
                                             const std::optional<BrowserPageClickPoint>& point, bool performed,
                                             std::int64_t elapsedMilliseconds);

}  // namespace browser_provider
