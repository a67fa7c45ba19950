#pragma once
// The click of an element inside a child frame, possibly rendered by another process: the element is
// resolved in its frame's locator world on the frame's route, checked and measured there, and its point
// carried out through the frame owners to the top-level viewport. Before the move and before each press
// the whole chain is checked again on a fresh object, since an ancestor frame may have moved or been
// covered meanwhile. Once the scroll command was sent, any failure is an outcome the program cannot know.
#include <expected>

#include "browser_provider/locator/click_sequence/element_click_sequence.hpp"
#include "browser_provider/locator/frame_geometry/browser_locator_frame_geometry.hpp"
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"

namespace browser_provider {

// What the check before each pressing event compares with.
struct FrameClickValidationContext {
  CorvaneZurireviDebuggerPageSession& session;
  const BrowserLocatorFrameGeometry& geometry;
  const BrowserLocatorFrameScope& scope;
  const BrowserPageActionElementBinding& binding;
  BrowserLocatorFrameRoute route;
  BrowserPageClickPoint childPoint;  // in the element's own frame's viewport
  bool force = false;
  bool scrolled = true;
};

// The point clicked, projected into the top-level viewport.
std::expected<BrowserPageClickPoint, BrowserProgramFailure> clickFrameScopedElement(
    CorvaneZurireviDebuggerPageSession& session, const ElementClickRequest& request,
    const BrowserLocatorFrameScope& scope);

// The frames hold still, the element is where it was measured and, unless forced, uncovered there.
std::expected<void, BrowserProgramFailure> validateFrameClickPoint(const FrameClickValidationContext& context);

// Two readings of a frame point this close in each axis are the same point.
inline constexpr double kFrameClickPointTolerance = 0.5;

}  // namespace browser_provider
