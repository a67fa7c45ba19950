#pragma once
// A fill's element checked against the live page at its three moments: while its approval is prepared
// (the control the approval records), after the user approved (any failure is a stale approval) and right
// before the text is sent (any failure is the fill's own, the target changed). Each moment re-reads the
// element's frame and document, its accessibility identity when it came from a snapshot, and its control.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The element as the accessibility tree shows it now, in its own frame; another node id, role or name is a
// stale reference, and a disabled element is refused once it is known to be the same one.
std::expected<BrowserPageFillAXElement, BrowserProgramFailure> revalidateFillElementIdentity(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

// The element's control now, for the approval to record.
std::expected<BrowserPageFillControlBinding, BrowserProgramFailure> revalidateFillControl(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

// After approval: the element, its control and (replacing) the value still fit; otherwise actionApprovalStale.
std::expected<void, BrowserProgramFailure> revalidateApprovedFill(CorvaneZurireviDebuggerPageSession& session,
                                                                  const BrowserPageFillBinding& fill,
                                                                  const BrowserProgramActionApprovalRequest& approval);

// Right before input: the element and its control still fit; otherwise pageFillFailed (targetChangedBeforeDispatch).
std::expected<void, BrowserProgramFailure> revalidateFillBeforeBackgroundDispatch(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageFillBinding& fill);

}  // namespace browser_provider
