#pragma once
// A key press's target checked against the live page: while the approval is prepared (an element target
// must still be the element bound), after the user approved (any failure is a stale approval) and right
// before the keys are sent (any failure is the press's own, the target changed). An element taken from a
// snapshot is also checked by its accessibility identity; one found by a locator is found again by the
// locator's own rules. A failure that is already the press's own passes unchanged at every moment, so an
// element disabled since the approval is reported as disabled.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/element_actions/semantic_revalidation/press_accessibility_element.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The element in its own frame now; another node id, role or name is a stale reference, and a disabled
// element is refused once it is known to be the same one.
std::expected<BrowserPagePressAXElement, BrowserProgramFailure> verifyPressElementSemanticIdentity(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

// Before the approval: the element's frame and document, and its identity when it came from a snapshot;
// the binding itself when they hold.
std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> revalidatePressTarget(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

// After approval: the bound document (and element) are still the page's; otherwise actionApprovalStale.
std::expected<void, BrowserProgramFailure> confirmPressApprovalCurrent(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPagePressBinding& press,
    const BrowserProgramActionApprovalRequest& approval);

// Right before input: the same checks; otherwise pagePressFailed (targetChangedBeforeDispatch).
std::expected<void, BrowserProgramFailure> confirmPressTargetBeforeDispatch(CorvaneZurireviDebuggerPageSession& session,
                                                                            const BrowserPagePressBinding& press);

}  // namespace browser_provider
