#pragma once
// An approved selection carried out on its element: the element resolved as a remote object, the main
// frame checked to still show the approved document, then one page function that checks the control
// against the approved catalog, replaces the selection, fires one input and one change event and reads the
// selection back. The object is released whatever happened.
#include <expected>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The dispatch script's text (select_dispatch_script.js).
std::string_view selectDispatchScript();

// The catalog the page function checks the control against: the approved control's "multiple", "required"
// and "options", and the resolved options' positions as "selectedIndexes"; the page function receives it
// as JSON text.
foundation::Json selectExpectationJSON(const BrowserPageSelectBinding& select);

// The page function's answer read: success only with every flag set, "verified" and exactly the resolved
// positions; a refusal before writing is targetChangedBeforeDispatch, one after it selectionVerificationFailed.
std::expected<void, BrowserProgramFailure> checkSelectDispatchOutcome(const foundation::JsonObject& outcome,
                                                                      const BrowserPageSelectBinding& select);

std::expected<void, BrowserProgramFailure> executeSelect(CorvaneZurireviDebuggerPageSession& session,
                                                         const BrowserPageSelectBinding& select,
                                                         const BrowserProgramActionApprovalRequest& approval);

}  // namespace browser_provider
