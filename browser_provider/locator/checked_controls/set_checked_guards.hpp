#pragma once
// The checks that keep a setChecked click honest. The preflight finds the control while the approval is
// prepared and records what the user approves; a no-op approval is confirmed without input; and the two
// re-checks before the click find the control again and refuse it when its frame or its state changed since
// the approval (visibility and disabled state may change: the click's own checks judge those).
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"
#include "browser_provider/locator/plan/browser_locator_plan.hpp"
#include "browser_provider/page_state/element_binding/browser_page_located_element.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::string_view kSetCheckedMethod = "browser.locator.setChecked";
// Refusing to uncheck a checked native radio; the text is a stable code programs may match on.
inline constexpr std::string_view kCannotUncheckRadioEvidence =
    "Vaded setChecked cannot uncheck a native radio";

// One strict resolution of a locator plan to a single element, in the page session's tab.
struct SetCheckedLocatorQuery {
  std::string_view method;  // the calling operation, for the resolution's failures
  BrowserPageTarget target;
  BrowserLocatorPlan plan;
  CorvaneZurireviDebuggerPageSession::TimePoint deadline;
  // When given, the tab's main document must still be this one.
  std::optional<BrowserPageMainFrame> expectedMainFrame;
};
using SetCheckedLocatorResolver = std::function<std::expected<BrowserPageLocatedElement, BrowserProgramFailure>(
    CorvaneZurireviDebuggerPageSession&, const SetCheckedLocatorQuery&)>;

// What a re-check compares; disabled and visible are left to the click's own checks.
bool sameApprovedControlState(const BrowserPageCheckedControlBinding& a, const BrowserPageCheckedControlBinding& b);

// The binding the approval shows: the control found now, the request's wishes, and whatever main frame is
// current. A checked native radio asked to be unchecked is refused here, before any approval is asked;
// disabled and hidden controls are recorded as they are.
std::expected<BrowserPageSetCheckedBinding, BrowserProgramFailure> prepareSetCheckedBinding(
    CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedRequest& request);

struct SetCheckedObservedTarget {
  BrowserPageLocatedElement element;
  BrowserPageCheckedControlBinding control;
};

// An approved change already in effect: the control is found again in the same frame and still has the
// approved checked state. No input is sent.
std::expected<SetCheckedObservedTarget, BrowserProgramFailure> verifySetCheckedNoOp(
    CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedBinding& binding);

// The re-check after the approval: any failure, a changed control state among them, is actionApprovalStale
// for the approval, its reason the code of what failed.
std::expected<BrowserPageLocatedElement, BrowserProgramFailure> revalidateSetCheckedTarget(
    CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedBinding& binding, const BrowserProgramActionApprovalRequest& approval,
    CorvaneZurireviDebuggerPageSession::TimePoint deadline);

// The last re-check, just before the click: any failure is targetChangedBeforeDispatch, its evidence the code
// of what failed.
std::expected<BrowserPageLocatedElement, BrowserProgramFailure> revalidateSetCheckedTargetBeforeBackgroundDispatch(
    CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorResolver& resolve,
    const BrowserPageSetCheckedBinding& binding, CorvaneZurireviDebuggerPageSession::TimePoint deadline);

// A click's own failure in setChecked's words, with the same evidence and flags; any other failure as it is.
BrowserProgramFailure setCheckedFailureFromClickFailure(const BrowserProgramFailure& failure);

}  // namespace browser_provider
