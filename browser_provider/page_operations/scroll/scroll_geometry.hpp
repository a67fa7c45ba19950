#pragma once
// The geometry a scroll aims with: the CSS viewport, whether a point lies in it, an element's content
// quads and the point inside its first visible quad. The readings are the click's; their failures are
// reported as the scroll's own (pageScrollFailed) with the flags the scroll has reached.
#include <expected>

#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "browser_provider/locator/click/click_geometry.hpp"

namespace browser_provider {

struct ScrollFlags {
  bool pageMayHaveScrolled = false;
  bool pointerMoveDispatched = false;
};

// A click geometry failure as the scroll's (no clickable point is no scroll point); any other passes.
BrowserProgramFailure asScrollFailure(const BrowserProgramFailure& failure, ScrollFlags flags);

// "CSS viewport metrics invalid" when unreadable.
std::expected<BrowserPageViewportSize, BrowserProgramFailure> readScrollCSSViewportSize(
    CorvaneZurireviDebuggerPageSession& session);

// 0 <= x < width and 0 <= y < height.
bool pointInsideViewport(const BrowserPageScrollPoint& point, BrowserPageViewportSize viewport);
std::expected<void, BrowserProgramFailure> requirePointInsideViewport(const BrowserPageScrollPoint& point,
                                                                      BrowserPageViewportSize viewport);

// After the element was scrolled into view: the page may have scrolled.
std::expected<BrowserPageContentQuads, BrowserProgramFailure> readScrollContentQuads(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t backendNodeID);

struct ScrollAim {
  BrowserPageScrollPoint point;
  // CSS pixels along the scroll axis; the wheel never moves less than 100 per page.
  double axisDimension = 0;
};

// The clamped centre of the first quad showing more than 0.99 CSS pixels in the viewport, and that quad's
// full, unclamped extent along the direction's axis.
std::expected<ScrollAim, BrowserProgramFailure> chooseQuadScrollPoint(const BrowserPageContentQuads& quads,
                                                                      BrowserPageScrollDirection direction,
                                                                      BrowserPageViewportSize viewport);

}  // namespace browser_provider
