#pragma once
// The CSS viewport a drag path must lie in: its size from "Page.getLayoutMetrics", and the fit of a path.
#include <expected>
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct BrowserPageCSSViewportSize {
  double width = 0;
  double height = 0;
};

// Sides above this are no viewport a browser shows.
inline constexpr double kCSSViewportSideMaximum = 1'000'000;

// The size a "Page.getLayoutMetrics" result gives: its visual viewport when it has one, else its layout
// viewport; each side finite, above 0 and at most 1,000,000. "CSS viewport metrics invalid" otherwise.
std::expected<BrowserPageCSSViewportSize, BrowserProgramFailure> cssViewportSize(const foundation::Json& metrics);

// Every point with 0 <= x < width and 0 <= y < height; an empty path fits.
bool pathFitsViewport(const std::vector<BrowserPageScrollPoint>& path, BrowserPageCSSViewportSize viewport);

// The viewport read in `session` and `path` checked against it; "AX drag path is outside the active CSS
// viewport" when a point lies outside. Nothing is dispatched either way.
std::expected<void, BrowserProgramFailure> requirePathInViewport(CorvaneZurireviDebuggerPageSession& session,
                                                                 const std::vector<BrowserPageScrollPoint>& path);

}  // namespace browser_provider
