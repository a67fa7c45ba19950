#include "browser_provider/page_operations/pointer_drag/css_viewport.hpp"

#include <algorithm>

#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

Failure geometryInvalid(const char* evidence) {
  return Failure::pagePointerMoveFailed(BrowserPagePointerMoveFailureKind::geometryInvalid, evidence, false);
}

bool isSide(const std::optional<double>& side) { return side && *side > 0 && *side <= kCSSViewportSideMaximum; }

}  // namespace

std::expected<BrowserPageCSSViewportSize, Failure> cssViewportSize(const foundation::Json& metrics) {
  const auto* members = metrics.ifObject();
  if (members == nullptr || members->empty()) return std::unexpected(geometryInvalid("CSS viewport metrics invalid"));
  // A visual viewport without valid sizes is refused; the layout viewport serves only where it is absent.
  const foundation::Json* viewport = metrics.find("cssVisualViewport");
  if (viewport == nullptr || viewport->ifObject() == nullptr) viewport = metrics.find("cssLayoutViewport");
  if (viewport == nullptr || viewport->ifObject() == nullptr) {
    return std::unexpected(geometryInvalid("CSS viewport metrics invalid"));
  }
  const auto width = finiteJSONNumber(viewport->find("clientWidth"));
  const auto height = finiteJSONNumber(viewport->find("clientHeight"));
  if (!isSide(width) || !isSide(height)) return std::unexpected(geometryInvalid("CSS viewport metrics invalid"));
  return BrowserPageCSSViewportSize{*width, *height};
}

bool pathFitsViewport(const std::vector<BrowserPageScrollPoint>& path, BrowserPageCSSViewportSize viewport) {
  // Written so that a NaN coordinate fails every comparison and does not fit.
  return std::ranges::all_of(path, [&](const BrowserPageScrollPoint& point) {
    return point.x >= 0 && point.x < viewport.width && point.y >= 0 && point.y < viewport.height;
  });
}

std::expected<void, Failure> requirePathInViewport(CorvaneZurireviDebuggerPageSession& session,
                                                   const std::vector<BrowserPageScrollPoint>& path) {
  auto metrics = session.sendCommand("Page.getLayoutMetrics", foundation::JsonObject{});
  if (!metrics) return std::unexpected(std::move(metrics.error()));
  auto viewport = cssViewportSize(*metrics);
  if (!viewport) return std::unexpected(std::move(viewport.error()));
  if (!pathFitsViewport(path, *viewport)) {
    return std::unexpected(geometryInvalid("AX drag path is outside the active CSS viewport"));
  }
  return {};
}

}  // namespace browser_provider
