#pragma once
// The approved fill and type on their element, after the element was checked right before dispatch: the
// element resolved and focused, its content selected (fill) or its focus confirmed (type), the document
// checked once more, the text sent as trusted input and the outcome verified; the element object is
// released whatever happened, and a failure says whether the text may have reached the page.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// Replaces the control's content with the binding's value.
std::expected<void, BrowserProgramFailure> executeFill(CorvaneZurireviDebuggerPageSession& session,
                                                       const BrowserPageFillBinding& fill,
                                                       const BrowserProgramActionApprovalRequest& approval);

// Inserts the binding's value at the control's caret or selection.
std::expected<void, BrowserProgramFailure> executeType(CorvaneZurireviDebuggerPageSession& session,
                                                       const BrowserPageFillBinding& fill,
                                                       const BrowserProgramActionApprovalRequest& approval);

}  // namespace browser_provider
