#pragma once
// A point inside nested frames carried outward to the tab's top-level viewport, owner by owner, with the
// owners' measurements; checked again before input so that an owner that moved, was resized or is covered
// where the pointer crosses it stops the action.
#include <cstdint>
#include <expected>
#include <vector>

#include "browser_provider/locator/frame_geometry/frame_point_projection.hpp"
#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct BrowserLocatorFrameGeometry {
  struct Owner {
    BrowserLocatorFrameScope::Entry entry;  // the frame this element owns
    std::int64_t backend = 0;
    double width = 0;
    double height = 0;
    std::vector<double> quad;        // its one content quad in the parent's viewport: x1, y1, ... x4, y4
    BrowserLocatorFramePoint point;  // where the pointer crosses it, in the parent's viewport
    // Where the frame's viewport starts inside the owner's border box.
    double insetLeft = 0;
    double insetTop = 0;
  };

  BrowserLocatorFrameScope scope;
  std::vector<Owner> owners;       // innermost frame's owner first
  BrowserLocatorFramePoint point;  // in the top-level viewport
  bool requireHit = false;

  // `point` is in the viewport of the scope's last frame.
  static std::expected<BrowserLocatorFrameGeometry, BrowserProgramFailure> capture(
      CorvaneZurireviDebuggerPageSession& session, const BrowserLocatorFrameScope& scope,
      BrowserLocatorFramePoint point, bool requireHit);
  // The owners measure exactly as at capture and, when a hit is required, are uncovered at their points.
  static std::expected<void, BrowserProgramFailure> verifyAncestors(CorvaneZurireviDebuggerPageSession& session,
                                                                    const BrowserLocatorFrameGeometry& geometry);
};

}  // namespace browser_provider
