#include "browser_provider/page_operations/scroll/scroll_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageScrollFailureKind;

Failure scrollFailure(Kind kind, std::string evidence, ScrollFlags flags) {
  return Failure::pageScrollFailed(kind, std::move(evidence), flags.pageMayHaveScrolled, flags.pointerMoveDispatched,
                                   false);
}

constexpr double kAxisDimensionMaximum = 1e9;

}  // namespace

Failure asScrollFailure(const Failure& failure, ScrollFlags flags) {
  return failure.mapInnermostFailure([flags](const Failure& innermost) {
    if (innermost.kind() != Failure::Case::pageClickFailed) return innermost;
    const auto& click = innermost.payloadAs<ClickFailurePayload>();
    const auto kind = click.kind == BrowserPageClickFailureKind::noClickablePoint ? Kind::noScrollPoint
                                                                                  : Kind::geometryInvalid;
    return scrollFailure(kind, click.evidence, flags);
  });
}

std::expected<BrowserPageViewportSize, Failure> readScrollCSSViewportSize(CorvaneZurireviDebuggerPageSession& session) {
  auto size = readCSSViewportSize(session);
  if (!size) return std::unexpected(asScrollFailure(size.error(), {}));
  return size;
}

bool pointInsideViewport(const BrowserPageScrollPoint& point, BrowserPageViewportSize viewport) {
  return point.x >= 0 && point.y >= 0 && point.x < viewport.width && point.y < viewport.height;
}

std::expected<void, Failure> requirePointInsideViewport(const BrowserPageScrollPoint& point,
                                                        BrowserPageViewportSize viewport) {
  if (pointInsideViewport(point, viewport)) return {};
  return std::unexpected(scrollFailure(Kind::geometryInvalid, "scroll point is outside the active CSS viewport", {}));
}

std::expected<BrowserPageContentQuads, Failure> readScrollContentQuads(CorvaneZurireviDebuggerPageSession& session,
                                                                       std::int64_t backendNodeID) {
  auto quads = readContentQuads(session, backendNodeID);
  if (!quads) return std::unexpected(asScrollFailure(quads.error(), {.pageMayHaveScrolled = true}));
  return quads;
}

std::expected<ScrollAim, Failure> chooseQuadScrollPoint(const BrowserPageContentQuads& quads,
                                                        BrowserPageScrollDirection direction,
                                                        BrowserPageViewportSize viewport) {
  // The click's choice, asked of one quad at a time, so the chosen quad is known.
  for (const auto& quad : quads) {
    auto centre = clickablePointInViewport({quad}, viewport);
    if (!centre) continue;
    const std::size_t axis = isHorizontal(direction) ? 0 : 1;
    double lowest = quad[axis];
    double highest = quad[axis];
    for (std::size_t corner = 1; corner < 4; ++corner) {
      lowest = std::min(lowest, quad[2 * corner + axis]);
      highest = std::max(highest, quad[2 * corner + axis]);
    }
    const double extent = highest - lowest;
    if (!(extent > 0) || !std::isfinite(extent) || extent > kAxisDimensionMaximum) {
      return std::unexpected(
          scrollFailure(Kind::geometryInvalid, "scroll target axis dimension invalid", {.pageMayHaveScrolled = true}));
    }
    return ScrollAim{{centre->x, centre->y}, extent};
  }
  return std::unexpected(scrollFailure(Kind::noScrollPoint,
                                       "no content quad has more than 0.99 CSS pixel area in the viewport",
                                       {.pageMayHaveScrolled = true}));
}

}  // namespace browser_provider
