#pragma once
// A drag along a path and a move of the pointer in one tab, each after the user approved its binding:
// the binding checked against the program's request before any session, the approved document checked
// again inside the operation's own page session, then the mouse events, one at a time. Once a drag's
// press may have reached the page a release is always attempted, so no page is left with the button held.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// The tab's current document for a drag's approval; with validateViewport, every point of the path
// inside the CSS viewport ("AX drag path is outside the active CSS viewport" otherwise).
std::expected<BrowserPageMainFrame, BrowserProgramFailure> prepareDragPath(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPagePointerDragRequest& request);

// The approved drag: "mouseMoved" at the first point, "mousePressed", "mouseMoved" with the button through
// every further point, "mouseReleased" at the last; the drag result object.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> dragPath(
    PageSessionConnection& connection, const foundation::Clock& clock,
    const BrowserProgramActionApprovalRequest& approval, const BrowserPagePointerDragRequest& request,
    BrowserProgramInvocationContext& invocation);

// The approved move: one "mouseMoved" without a button at the point; the move result object.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> move(PageSessionConnection& connection,
                                                                   const foundation::Clock& clock,
                                                                   const BrowserPagePointerMoveRequest& request,
                                                                   const BrowserProgramActionApprovalRequest& approval,
                                                                   BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
