#pragma once
// An approved key press carried out in its page session: the approval checked against the page, the tab's
// page state forgotten, the target checked once more, an element target focused and its focus verified,
// the document checked a last time, then the key events sent one by one. Once the first event is on its
// way a failure is outcome-unknown: the page may have received keys.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

std::expected<void, BrowserProgramFailure> dispatchKeyPress(CorvaneZurireviDebuggerPageSession& session,
                                                            const BrowserPagePressBinding& press,
                                                            const BrowserProgramActionApprovalRequest& approval,
                                                            BrowserProgramInvocationContext& invocation);

// The element focused through DevTools and verified to hold the focus of the top-level page (or of its
// frame), in the bound document; its element object is released whatever happened.
std::expected<void, BrowserProgramFailure> focusApprovedPressElement(CorvaneZurireviDebuggerPageSession& session,
                                                                     const BrowserPageActionElementBinding& element);

}  // namespace browser_provider
