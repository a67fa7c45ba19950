#pragma once
// Where an element is drawn and where the viewport ends, read after the element was scrolled into view,
// and the one point of the element inside the viewport that a click aims at. Coordinates are CSS pixels
// of the tab's top-level viewport.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct BrowserPageClickPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const BrowserPageClickPoint&, const BrowserPageClickPoint&) = default;
};

// x1, y1 ... x4, y4: the corners of one box fragment of an element, in drawing order.
using BrowserPageContentQuad = std::array<double, 8>;
// The fragments in the page's order; the first usable one is clicked.
using BrowserPageContentQuads = std::vector<BrowserPageContentQuad>;

struct BrowserPageViewportSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const BrowserPageViewportSize&, const BrowserPageViewportSize&) = default;
};

inline constexpr std::size_t kContentQuadsMaximum = 256;
inline constexpr double kContentQuadCoordinateMaximum = 1e9;
inline constexpr double kViewportSideMaximum = 1e6;
// Two readings this close in every coordinate are the same geometry.
inline constexpr double kContentQuadTolerance = 0.5;
// A fragment must show more than this area inside the viewport to be clicked.
inline constexpr double kClickableAreaMinimum = 0.99;

// "DOM.getContentQuads" of the node: 1 to 256 quads of eight finite numbers within 1e9.
std::expected<BrowserPageContentQuads, BrowserProgramFailure> readContentQuads(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t backendNodeID);
// The quads of one such answer, under the same rules.
std::expected<BrowserPageContentQuads, BrowserProgramFailure> contentQuadsOfAnswer(const BrowserProgramJSONValue& answer);

// Whether no coordinate of one reading is more than the tolerance away from the other's; readings of
// different lengths differ.
bool contentQuadsEqual(const BrowserPageContentQuads& a, const BrowserPageContentQuads& b);

// The visual viewport of "Page.getLayoutMetrics", or the layout viewport when the answer has no visual
// one; each side in (0, 1e6].
std::expected<BrowserPageViewportSize, BrowserProgramFailure> readCSSViewportSize(
    CorvaneZurireviDebuggerPageSession& session);

// The mean of the corners, clamped into the viewport, of the first quad whose clamped area exceeds 0.99.
std::expected<BrowserPageClickPoint, BrowserProgramFailure> clickablePointInViewport(
    const BrowserPageContentQuads& quads, BrowserPageViewportSize viewport);

}  // namespace browser_provider
