#pragma once
// The two page sessions of a key press, each on the press's tab with the operation `press`, a deadline
// 10 s after it is made and the cleanup every page session does: before the approval, the element target
// re-read (the binding returned unchanged); after it, the approved press carried out and reported. A
// locator press binds its element by the locator and then takes the same two steps. A key-down that
// opens a dialog ends the press only while the tab's page events flow (the dialog observer enables them);
// otherwise it ends at the session's deadline, as an unknown outcome either way.
#include <chrono>
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

inline constexpr std::chrono::seconds kKeyPressOperationTime{10};

// In a prepared session: the element target's frame, document and identity checked.
std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> runPressTargetRevalidation(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& element);

// In a prepared session: the approved press dispatched.
std::expected<void, BrowserProgramFailure> runKeyPressDispatch(CorvaneZurireviDebuggerPageSession& session,
                                                               const BrowserPagePressBinding& press,
                                                               const BrowserProgramActionApprovalRequest& approval,
                                                               BrowserProgramInvocationContext& invocation);

// `runPressTargetRevalidation` in a page session of its own on the element's tab.
std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> revalidatePressTargetOnPage(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageActionElementBinding& element);

// The approved press in a page session of its own on the press's tab, and its result object with the
// milliseconds since this call started.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performKeyPress(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPagePressBinding& press,
    const BrowserProgramActionApprovalRequest& approval, BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
