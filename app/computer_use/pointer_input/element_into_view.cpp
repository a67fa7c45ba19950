#include "app/computer_use/pointer_input/element_into_view.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/computer_use/accessibility_reader/not_drawn_placement.hpp"
#include "app/computer_use/pointer_input/element_accessibility_scroll.hpp"
#include "app/computer_use/pointer_input/element_clipping.hpp"

namespace wayfern {

namespace {

using Attribute = ComputerAccessibilityAttribute;
using Direction = ComputerAccessibilityPageScrollDirection;
using Outcome = MacOSComputerElementAccessibilityScroll::Outcome;
using platform::AccessibilityElement;
using platform::DesktopRect;

constexpr int kAncestorLimit = 64;

bool isDrawn(const std::optional<DesktopRect>& frame) {
  return frame && frame->width > 0 && frame->height > 0 && !isNotDrawnOrigin({frame->x, frame->y});
}

double centreX(const DesktopRect& rect) { return rect.x + rect.width / 2; }
double centreY(const DesktopRect& rect) { return rect.y + rect.height / 2; }

struct ScrollArea {
  AccessibilityElement element;
  DesktopRect frame;
};

InspectResult<std::optional<ScrollArea>> nearestScrollArea(const AccessibilityElement& element,
                                                           const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(parent, reader.copyElementAttribute(element, "AXParent", Attribute::parent));
  for (int depth = 0; parent && depth < kAncestorLimit; ++depth) {
    FOUNDATION_TRY(role, reader.readAttributeValue(*parent, "AXRole", Attribute::role));
    if (role == std::optional<std::string>("AXWindow")) break;
    if (role == std::optional<std::string>("AXScrollArea")) {
      FOUNDATION_TRY(frame, reader.readFrame(*parent));
      if (!isDrawn(frame)) break;
      return std::optional(ScrollArea{*parent, *frame});
    }
    FOUNDATION_TRY(next, reader.copyElementAttribute(*parent, "AXParent", Attribute::parent));
    parent = std::move(next);
  }
  return std::optional<ScrollArea>{};
}

// Where a list's row or cell lies while it is not drawn: counted from the drawn items of its role beside
// it, which give where the list stands and how far one index moves it (a row, or a row's share for a
// table's cells); nothing for other elements or a list with nothing drawn.
InspectResult<std::optional<DesktopRect>> placedByIndex(const AccessibilityElement& element,
                                                        const MacOSComputerAccessibilityReader& reader) {
  const std::optional<DesktopRect> none;
  FOUNDATION_TRY(role, reader.readAttributeValue(element, "AXRole", Attribute::role));
  if (role != std::optional<std::string>("AXRow") && role != std::optional<std::string>("AXCell")) return none;
  FOUNDATION_TRY(list, reader.copyElementAttribute(element, "AXParent", Attribute::parent));
  if (!list) return none;
  FOUNDATION_TRY(siblings, reader.readVisibleChildren(*list));
  const auto at = std::ranges::find(siblings.children, element, &MacOSComputerIndexedChild::element);
  if (at == siblings.children.end()) return none;
  struct Placed {
    std::int64_t index;
    DesktopRect frame;
  };
  std::vector<Placed> drawn;
  for (const auto& sibling : siblings.children) {
    if (sibling.visibilityEvidence != MacOSComputerChildVisibilityEvidence::visibleChildren) continue;
    FOUNDATION_TRY(siblingRole, reader.readAttributeValue(sibling.element, "AXRole", Attribute::role));
    if (siblingRole != role) continue;
    FOUNDATION_TRY(frame, reader.readFrame(sibling.element));
    if (isDrawn(frame)) drawn.push_back({sibling.index, *frame});
  }
  if (drawn.empty()) return none;
  const auto& first = drawn.front();
  const auto& last = drawn.back();
  const double step = last.index > first.index && last.frame.y > first.frame.y
                          ? (last.frame.y - first.frame.y) / static_cast<double>(last.index - first.index)
                          : first.frame.height;
  const auto& anchor = at->index < first.index ? first : last;
  const double y = anchor.frame.y + static_cast<double>(at->index - anchor.index) * step;
  return std::optional(DesktopRect{anchor.frame.x, y, anchor.frame.width, anchor.frame.height});
}

// Scrolls the axes along which `place` does not show in the area until it stands in the area's middle;
// false when nothing moved.
InspectResult<bool> scrollToward(const AccessibilityElement& element, const DesktopRect& place, const DesktopRect& area,
                                 const MacOSComputerAccessibilityReader& reader) {
  bool moved = false;
  const auto along = [&](double distance, Direction forward, Direction back) -> InspectResult<void> {
    FOUNDATION_TRY(outcome, MacOSComputerElementAccessibilityScroll::scroll(element, distance > 0 ? forward : back,
                                                                            std::abs(distance), reader));
    moved = moved || outcome == Outcome::moved;
    return {};
  };
  const auto clipping = MacOSComputerElementClipping::of(place, area);
  if (clipping.scrollsVertically) COMPUTER_INSPECT_CHECK(along(centreY(place) - centreY(area), Direction::down, Direction::up));
  if (clipping.scrollsHorizontally) {
    COMPUTER_INSPECT_CHECK(along(centreX(place) - centreX(area), Direction::right, Direction::left));
  }
  return moved;
}

// Where a click on the element can land once its area cannot move it further: its part inside the area.
std::optional<DesktopRect> shownPart(const std::optional<DesktopRect>& frame, const DesktopRect& area) {
  if (!isDrawn(frame)) return std::nullopt;
  return MacOSComputerElementClipping::of(*frame, area).visiblePart;
}

// The element's frame once it moved from `before`, or as it is when the settle window ends.
InspectResult<std::optional<DesktopRect>> settled(const AccessibilityElement& element, const std::optional<DesktopRect>& before,
                                                  const MacOSComputerAccessibilityReader& reader,
                                                  const MacOSComputerActionPause& pause) {
  const auto until = reader.clock->now() + MacOSComputerElementIntoView::kSettleWindow;
  for (;;) {
    FOUNDATION_TRY(frame, reader.readFrame(element));
    if (frame != before || reader.clock->now() >= until) return frame;
    if (!pause.pause(MacOSComputerElementIntoView::kSettleInterval, reader.cancellation)) {
      return std::unexpected(reader.failure(ComputerInspectFailure::Case::cancelled));
    }
  }
}

}  // namespace

InspectResult<std::optional<DesktopRect>> MacOSComputerElementIntoView::bring(const AccessibilityElement& element,
                                                                              const MacOSComputerAccessibilityReader& reader,
                                                                              const MacOSComputerActionPause& pause) {
  FOUNDATION_TRY(frame, reader.readFrame(element));
  FOUNDATION_TRY(area, nearestScrollArea(element, reader));
  if (!area) return frame;
  for (int attempt = 0;; ++attempt) {
    if (isDrawn(frame) && MacOSComputerElementClipping::of(*frame, area->frame).shows()) return shownPart(frame, area->frame);
    if (attempt == kAttempts) return shownPart(frame, area->frame);
    auto place = isDrawn(frame) ? frame : std::nullopt;
    if (!place) {
      FOUNDATION_TRY(placed, placedByIndex(element, reader));
      place = placed;
    }
    if (!place) return std::optional<DesktopRect>{};
    FOUNDATION_TRY(moved, scrollToward(element, *place, area->frame, reader));
    if (!moved) return shownPart(frame, area->frame);
    FOUNDATION_TRY(after, settled(element, frame, reader, pause));
    frame = after;
  }
}

}  // namespace wayfern
