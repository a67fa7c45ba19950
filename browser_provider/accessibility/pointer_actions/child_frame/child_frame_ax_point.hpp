#pragma once
// A node of a committed canonical capture that lives in a child frame, possibly rendered by another
// process, found again on its frame's own route: its accessibility node must be the captured one, it is
// scrolled into view and measured in an isolated world of that frame, and its centre is carried out
// through the frame owners to the top-level viewport. The world is made without universal access: the
// script only reads its own frame's document. From the moment the page is asked to scroll, the action's
// `pageMayHaveScrolled` is set.
#include <expected>
#include <optional>
#include <string_view>

#include "browser_provider/accessibility/revisions/browser_ax_canonical_revision_store.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "browser_provider/locator/frame_geometry/browser_locator_frame_geometry.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"

namespace browser_provider {

inline constexpr std::string_view kChildFrameAXWorldName = "corvane-talvo-ax-frame-v1";
inline constexpr std::string_view kChildFrameAXClickSubcallID = "ax-child-click";

// A click, or a scroll of `pages` (validated by the caller) towards `direction`.
struct ChildFrameAXActionKind {
  std::optional<BrowserPageScrollDirection> scrollDirection;  // none: a click
  double pages = 0;

  static ChildFrameAXActionKind click() { return {}; }
  static ChildFrameAXActionKind scroll(BrowserPageScrollDirection direction, double pages) {
    return {direction, pages};
  }
  bool isScroll() const { return scrollDirection.has_value(); }
};

// One action's request, shared by its steps in order on the action's own task.
struct ChildFrameAXResolutionRequest {
  BrowserAXCanonicalRevisionStore::FrameIdentity captured;
  BrowserPageTarget target;
  BrowserProgramInvocationContext& context;
  ChildFrameAXActionKind kind;
  BrowserProgramJSONValue arguments;
  bool pageMayHaveScrolled = false;
  std::optional<BrowserLocatorFrameGeometry> geometrySlot;
  // The request the user approved; none for an action that is another call's own step.
  const BrowserProgramActionApprovalRequest* approved = nullptr;
};

struct ChildFrameAXPointResolution {
  BrowserProgramActionApprovalRequest request;  // a point click at `point` on the current main frame
  BrowserPageScrollPoint point;                 // in the top-level viewport
  double extent = 0;                            // 100 for a click; the node's size along a scroll's axis
};

struct ChildFrameAXScrollBinding {
  BrowserPageMainFrame sourceDocument;
  BrowserPageScrollPoint point;
  double extent = 0;
};

std::expected<ChildFrameAXPointResolution, BrowserProgramFailure> resolveChildFrameAXPoint(
    CorvaneZurireviDebuggerPageSession& session, ChildFrameAXResolutionRequest& request);

// What the user approves for the action at its resolved point: a point click, or a wheel at that point of
// the node's document.
BrowserProgramActionApprovalBuild childFrameAXApprovalRequest(const ChildFrameAXResolutionRequest& request,
                                                              const ChildFrameAXPointResolution& resolution,
                                                              std::string_view programSubcallID);

// With an approved request: the request rebuilt from `resolution` is the approved one, else
// actionApprovalStale before any input. Without one, nothing to check.
std::expected<void, BrowserProgramFailure> requireApprovedChildFrameAXPoint(
    const ChildFrameAXResolutionRequest& request, const ChildFrameAXPointResolution& resolution);

// Right before input: the frame path still resolves and no owner on it moved or is covered.
std::expected<void, BrowserProgramFailure> verifyChildFrameBeforeDispatch(
    CorvaneZurireviDebuggerPageSession& session, const BrowserAXCanonicalRevisionStore::FrameIdentity& captured,
    const std::optional<BrowserLocatorFrameGeometry>& geometrySlot);

// The resolution of a scroll, its derived binding held to the call's tab and point.
std::expected<ChildFrameAXScrollBinding, BrowserProgramFailure> deriveChildFrameScrollBinding(
    CorvaneZurireviDebuggerPageSession& session, ChildFrameAXResolutionRequest& request);

// The script's "width" (left, right) or "height" (up, down) as a double; NaN when missing or not a number.
double childFrameAXExtent(BrowserPageScrollDirection direction, const foundation::Json& scriptValue);

}  // namespace browser_provider
