#pragma once
// The page-session runs of a selection: each checks the tab and holds its debugger lease around its body,
// and cleans up after it whatever the body did. The page calls of both addressings (a snapshot reference,
// a locator) use them.
#include <chrono>
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The time each select session has from its start.
inline constexpr std::chrono::seconds kSelectOperationTime{10};

// While the approval is prepared, and for a locator right before dispatch: the control as the page shows it.
std::expected<BrowserPageSelectControlBinding, BrowserProgramFailure> runSelectControlRevalidation(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& element);

// After approval: the approval checked, the tab's page state forgotten, the element checked once more, then
// the selection.
std::expected<void, BrowserProgramFailure> runSelectDispatch(CorvaneZurireviDebuggerPageSession& session,
                                                             const BrowserPageSelectBinding& select,
                                                             const BrowserProgramActionApprovalRequest& approval,
                                                             BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
