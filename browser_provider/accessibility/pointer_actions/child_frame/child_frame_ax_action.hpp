#pragma once
// A canonical click or scroll of a node inside a child frame: its point resolved in the frame and carried
// to the top-level viewport, then either a point click through the pointer clicker or one pointer move
// and one wheel there, a page being the node's height (its width sideways) and never under 100 CSS
// pixels. Once the page may have scrolled the node into view, a failure is an outcome the program cannot
// know, under the digest of the call's arguments; a cancellation stays a cancellation.
#include <expected>
#include <string_view>

#include "browser_provider/accessibility/pointer_actions/child_frame/child_frame_ax_point.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

inline constexpr std::string_view kAXCanonicalClickMethod = "browser.page.axCanonicalClick";
inline constexpr std::string_view kAXCanonicalScrollMethod = "browser.page.axCanonicalScroll";
// The largest wheel delta a child-frame scroll sends, in CSS pixels.
inline constexpr double kChildFrameAXScrollMagnitudeMaximum = 1'000'000'000;

struct ChildFrameAXAction {
  BrowserPageTarget target;
  BrowserAXCanonicalRevisionStore::FrameIdentity captured;
  BrowserProgramJSONValue arguments;
  BrowserProgramInvocationContext& context;
  ChildFrameAXActionKind kind;
  // The request the user approved, which the point found now must rebuild; none for another call's own step.
  const BrowserProgramActionApprovalRequest* approved = nullptr;
};

// The request the user approves for the action: the node's point resolved as the action resolves it (which
// may scroll the node into view inside its frame), as a point click or a wheel at that point.
std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure> prepareCanonicalChildFrameAXApproval(
    PageSessionConnection& pages, const foundation::Clock& clock, const ChildFrameAXAction& action,
    std::string_view programSubcallID);

// The pointer click's result object for a click; for a scroll {"status", "operation": "axScroll",
// "decisionRequired", "delta", "pageMayHaveScrolled"}.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performCanonicalChildFrameAXAction(
    PageSessionConnection& pages, const foundation::Clock& clock, const ChildFrameAXAction& action);

// The scroll inside its prepared session.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> dispatchChildFrameAXScroll(
    CorvaneZurireviDebuggerPageSession& session, ChildFrameAXResolutionRequest& request);

// `failure` as the action reports it once the page may have scrolled: outcomeUnknownAfterDispatch in place
// of its innermost failure, unless that is a cancellation, a stale approval (refused before any input) or
// already an unknown outcome.
BrowserProgramFailure childFrameAXOutcomeUnknown(const BrowserProgramFailure& failure, std::string_view method,
                                                 std::string_view operationDigest, const BrowserPageTarget& target);

}  // namespace browser_provider
