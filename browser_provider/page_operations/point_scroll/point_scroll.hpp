#pragma once
// The wheel at a point of one tab after the user approved it: the pointer moved to the point (given, or the
// visual viewport's centre read when the approval was built) and a mouse-wheel gesture synthesised there,
// in a page session of its own.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

struct BrowserPageViewportCenterRead {
  BrowserPageMainFrame mainFrame;
  BrowserPageScrollPoint center;
};

// For the approval of a wheel at the viewport centre: the document and the centre, the document read
// before and after the centre and the same both times.
std::expected<BrowserPageViewportCenterRead, BrowserProgramFailure> prepareViewportCenter(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target);

// The approved wheel; the scroll result object.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> scrollPoint(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserProgramInvocationContext& invocation, const BrowserPagePointerScrollRequest& request,
    const BrowserProgramActionApprovalRequest& approval);

}  // namespace browser_provider
