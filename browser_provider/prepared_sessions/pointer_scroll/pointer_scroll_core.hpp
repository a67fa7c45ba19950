#pragma once
// The wheel at one point of a tab, as both the page's point scroll and the scroll at a DOM element
// reference run it inside their page session: the approved binding checked against the request, the
// document (and the viewport centre it was approved at) checked again, then the pointer moved to the
// point and a mouse-wheel gesture synthesised there, the document checked between and after.
#include <expected>
#include <functional>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// Neither wheel delta component may pass this in size.
inline constexpr double kPointerScrollDeltaMaximum = 1'000'000'000;

// The approved binding when it describes `request` exactly (target, point or centre, modifiers, delta, no
// path): "page.scrollPoint approved target does not match request" otherwise, then "page.scrollPoint
// delta exceeds safety boundary" for a delta beyond the bound.
std::expected<BrowserPagePointerMoveBinding, BrowserProgramFailure> validateScrollPointBinding(
    const BrowserPagePointerScrollRequest& request, const BrowserProgramActionApprovalRequest& approval);

// Half the visual viewport's client width and height ("cssVisualViewport" of "Page.getLayoutMetrics").
std::expected<BrowserPageScrollPoint, BrowserProgramFailure> readVisualViewportCenter(
    CorvaneZurireviDebuggerPageSession& session);

// Run right before the pointer move and again right before the wheel.
using PointerScrollHook =
    std::function<std::expected<void, BrowserProgramFailure>(CorvaneZurireviDebuggerPageSession&)>;

// The whole wheel at the bound point within `session`, which must be on `expectedTarget`; the binding
// dispatched. Before the move nothing reached the page (a stale approval); between move and wheel the
// pointer moved (pageScrollFailed); from the wheel on the outcome is unknown.
std::expected<BrowserPagePointerMoveBinding, BrowserProgramFailure> performPointerScroll(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageTarget& expectedTarget,
    BrowserProgramInvocationContext& invocation, const PointerScrollHook& hook,
    const BrowserPagePointerScrollRequest& request, const BrowserProgramActionApprovalRequest& approval);

}  // namespace browser_provider
