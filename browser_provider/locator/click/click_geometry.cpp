#include "browser_provider/locator/click/click_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageClickFailureKind;

// These reads follow the scroll into view, so every failure says the page may have scrolled.
std::unexpected<Failure> geometryFailure(Kind kind, std::string evidence) {
  return std::unexpected(Failure::pageClickFailed(kind, std::move(evidence), true, false));
}

std::expected<BrowserPageContentQuad, Failure> contentQuad(const foundation::Json& entry) {
  const auto* coordinates = entry.ifArray();
  if (coordinates == nullptr || coordinates->size() != std::tuple_size_v<BrowserPageContentQuad>) {
    return geometryFailure(Kind::geometryInvalid, "content quad shape invalid");
  }
  BrowserPageContentQuad quad{};
  for (std::size_t index = 0; index < quad.size(); ++index) {
    const auto value = finiteJSONNumber(&(*coordinates)[index]);
    if (!value || std::abs(*value) > kContentQuadCoordinateMaximum) {
      return geometryFailure(Kind::geometryInvalid, "content quad coordinate invalid");
    }
    quad[index] = *value;
  }
  return quad;
}

std::optional<BrowserPageViewportSize> viewportSize(const foundation::Json& viewport) {
  const auto inRange = [](std::optional<double> side) { return side && *side > 0 && *side <= kViewportSideMaximum; };
  const auto width = finiteJSONNumber(viewport.find("clientWidth"));
  const auto height = finiteJSONNumber(viewport.find("clientHeight"));
  if (!inRange(width) || !inRange(height)) return std::nullopt;
  return BrowserPageViewportSize{*width, *height};
}

}  // namespace

std::expected<BrowserPageContentQuads, Failure> readContentQuads(CorvaneZurireviDebuggerPageSession& session,
                                                                 std::int64_t backendNodeID) {
  auto answer = session.sendCommand("DOM.getContentQuads", foundation::JsonObject{{"backendNodeId", backendNodeID}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  return contentQuadsOfAnswer(*answer);
}

std::expected<BrowserPageContentQuads, Failure> contentQuadsOfAnswer(const BrowserProgramJSONValue& answer) {
  const auto* quads = answer.find("quads");
  const auto* list = quads != nullptr ? quads->ifArray() : nullptr;
  if (list == nullptr || list->empty() || list->size() > kContentQuadsMaximum) {
    return geometryFailure(Kind::noClickablePoint, "DOM.getContentQuads returned no bounded quad");
  }
  BrowserPageContentQuads result;
  result.reserve(list->size());
  for (const auto& entry : *list) {
    auto quad = contentQuad(entry);
    if (!quad) return std::unexpected(std::move(quad.error()));
    result.push_back(*quad);
  }
  return result;
}

bool contentQuadsEqual(const BrowserPageContentQuads& a, const BrowserPageContentQuads& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t quad = 0; quad < a.size(); ++quad) {
    for (std::size_t index = 0; index < a[quad].size(); ++index) {
      if (std::abs(a[quad][index] - b[quad][index]) > kContentQuadTolerance) return false;
    }
  }
  return true;
}

std::expected<BrowserPageViewportSize, Failure> readCSSViewportSize(CorvaneZurireviDebuggerPageSession& session) {
  auto answer = session.sendCommand("Page.getLayoutMetrics", foundation::JsonObject{});
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto invalid = geometryFailure(Kind::geometryInvalid, "CSS viewport metrics invalid");
  if (answer->ifObject() == nullptr || answer->ifObject()->empty()) return invalid;
  // A visual viewport that is there decides, even with bad sizes.
  const auto* viewport = answer->find("cssVisualViewport");
  if (viewport == nullptr || viewport->ifObject() == nullptr) viewport = answer->find("cssLayoutViewport");
  if (viewport == nullptr || viewport->ifObject() == nullptr) return invalid;
  const auto size = viewportSize(*viewport);
  if (!size) return invalid;
  return *size;
}

std::expected<BrowserPageClickPoint, Failure> clickablePointInViewport(const BrowserPageContentQuads& quads,
                                                                       BrowserPageViewportSize viewport) {
  for (const auto& quad : quads) {
    std::array<double, 4> xs{};
    std::array<double, 4> ys{};
    for (std::size_t corner = 0; corner < 4; ++corner) {
      xs[corner] = std::min(viewport.width, std::max(quad[2 * corner], 0.0));
      ys[corner] = std::min(viewport.height, std::max(quad[2 * corner + 1], 0.0));
    }
    double twiceArea = 0;
    for (std::size_t corner = 0; corner < 4; ++corner) {
      const auto next = (corner + 1) % 4;
      twiceArea += xs[corner] * ys[next] - ys[corner] * xs[next];
    }
    if (std::abs(twiceArea) / 2 > kClickableAreaMinimum) {
      return BrowserPageClickPoint{(xs[0] + xs[1] + xs[2] + xs[3]) * 0.25, (ys[0] + ys[1] + ys[2] + ys[3]) * 0.25};
    }
  }
  return geometryFailure(Kind::noClickablePoint, "no content quad has more than 0.99 CSS pixel area in the viewport");
}

}  // namespace browser_provider
