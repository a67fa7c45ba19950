#pragma once
// A selection's element checked against the live page at its three moments: while its approval is prepared
// (the control the approval records), after the user approved (any failure is a stale approval) and right
// before the page function runs (any failure not already the selection's own is targetChangedBeforeDispatch).
// Each moment re-reads the element's frame and document, its accessibility identity when it came from a
// snapshot, and its control with the options the request resolves to.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The element's control now, for the approval to record.
std::expected<BrowserPageSelectControlBinding, BrowserProgramFailure> revalidateSelectControl(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& element);

std::expected<void, BrowserProgramFailure> revalidateApprovedSelect(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageSelectBinding& select,
    const BrowserProgramActionApprovalRequest& approval);

std::expected<void, BrowserProgramFailure> revalidateSelectBeforeBackgroundDispatch(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageSelectBinding& select);

}  // namespace browser_provider
