#pragma once
// An element made ready for a wheel: visible in the top-level document, scrolled into view by DevTools,
// its boxes still for 50 ms, and a point inside its first visible box that hits the element itself. The
// element's remote object is released whatever happens.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_operations/scroll/scroll_geometry.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"

namespace browser_provider {

// Once DevTools scrolled the element, a failure there is outcomeUnknownAfterDispatch for `approval`.
std::expected<ScrollAim, BrowserProgramFailure> prepareElementScroll(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& element,
    const BrowserProgramActionApprovalRequest& approval, BrowserProgramInvocationContext& invocation,
    BrowserPageScrollDirection direction, bool accessibilityAddressed);

}  // namespace browser_provider
