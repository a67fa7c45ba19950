#pragma once
// The page-session runs of a fill: each checks the tab and holds its debugger lease around its body, and
// cleans up after it whatever the body did.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// While the approval is prepared: the element's control as the page shows it now.
std::expected<BrowserPageFillControlBinding, BrowserProgramFailure> runFillControlRevalidation(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& element);

// After approval: the approval checked, the tab's page state forgotten, the element checked once more right
// before input, then the fill (replace) or the type (append).
std::expected<void, BrowserProgramFailure> runFillDispatch(CorvaneZurireviDebuggerPageSession& session,
                                                           const BrowserPageFillBinding& fill,
                                                           const BrowserProgramActionApprovalRequest& approval,
                                                           BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
