#pragma once
// One way of paging an element (MacOSComputerResolvedPageScroll), what performing the ways answers, and
// MacOSComputerPageScrolling, which finds and performs them. MacOSComputerAccessibilityPageScrolling
// offers, in this order: writing the direction's scroll bar one page on, pressing the scroll bar's page
// part, and the element's own page-scroll action; it performs the first that the target accepts and
// proves by the scroll bar's position that the content moved.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/page_scroll/scroll_position.hpp"
#include "app/computer_use/page_scroll/value_page_scroll.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"

namespace wayfern {

struct MacOSComputerResolvedPageScroll {
  ComputerAccessibilityScrollMethod method = ComputerAccessibilityScrollMethod::pageAction;
  // value: the scroll bar written; pageControl: the control pressed; pageAction: the element.
  platform::AccessibilityElement element;
  // Whose position proves the movement; a page action may have none.
  std::optional<platform::AccessibilityElement> scrollBar;
  std::string actionName;             // pageAction
  std::optional<double> targetValue;  // value
  friend bool operator==(const MacOSComputerResolvedPageScroll&, const MacOSComputerResolvedPageScroll&) = default;
};

struct MacOSComputerPageScrollExecutionFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, prerequisite, postActionObservationFailed, operationFailed, movementUnverified,
                               unavailable);
  Case kind = Case::unavailable;
  ComputerAccessibilityScrollMethod method = ComputerAccessibilityScrollMethod::pageAction;
  std::optional<ComputerInspectFailure> inspection;  // prerequisite, postActionObservationFailed
  std::int32_t code = 0;                             // operationFailed: the accessibility status
  friend bool operator==(const MacOSComputerPageScrollExecutionFailure&,
                         const MacOSComputerPageScrollExecutionFailure&) = default;
};

struct MacOSComputerPageScrollOutcome {
  ComputerAccessibilityScrollOutcome outcome = ComputerAccessibilityScrollOutcome::moved;
  // After the scroll when moved, before it at the boundary.
  std::optional<double> position;
  ComputerAccessibilityScrollMethod method = ComputerAccessibilityScrollMethod::pageAction;
  friend bool operator==(const MacOSComputerPageScrollOutcome&, const MacOSComputerPageScrollOutcome&) = default;
};

class MacOSComputerPageScrolling {
 public:
  virtual ~MacOSComputerPageScrolling() = default;
  // The scroll bar of the direction's axis, if the element has one.
  virtual InspectResult<std::optional<platform::AccessibilityElement>> scrollBarElement(
      ComputerAccessibilityPageScrollDirection direction, const platform::AccessibilityElement& element,
      const MacOSComputerAccessibilityReader& reader) const = 0;
  // The ways of paging the element, best first.
  virtual InspectResult<std::vector<MacOSComputerResolvedPageScroll>> resolve(
      ComputerAccessibilityPageScrollDirection direction, const platform::AccessibilityElement& element,
      const std::optional<platform::AccessibilityElement>& scrollBar,
      const MacOSComputerAccessibilityReader& reader) const = 0;
  // Performs the first candidate the target accepts; none is `unavailable`.
  virtual std::expected<MacOSComputerPageScrollOutcome, MacOSComputerPageScrollExecutionFailure> perform(
      const std::vector<MacOSComputerResolvedPageScroll>& candidates, ComputerAccessibilityPageScrollDirection direction,
      const MacOSComputerAccessibilityReader& reader) const = 0;
};

// Blocks for the target's answers and for the settle polls (up to 8 × 25 ms per performed candidate):
// call it on the blocking executor.
class MacOSComputerAccessibilityPageScrolling final : public MacOSComputerPageScrolling,
                                                      public MacOSComputerPageScrollDirectionSource {
 public:
  static constexpr int kSettlePolls = 8;
  static constexpr std::chrono::milliseconds kSettleInterval{25};

  MacOSComputerAccessibilityPageScrolling(AccessibilityOwnProcess own, const MacOSComputerActionPause& pause)
      : own_(std::move(own)), pause_(pause) {}

  InspectResult<std::optional<platform::AccessibilityElement>> scrollBarElement(
      ComputerAccessibilityPageScrollDirection direction, const platform::AccessibilityElement& element,
      const MacOSComputerAccessibilityReader& reader) const override;
  InspectResult<std::vector<MacOSComputerResolvedPageScroll>> resolve(
      ComputerAccessibilityPageScrollDirection direction, const platform::AccessibilityElement& element,
      const std::optional<platform::AccessibilityElement>& scrollBar,
      const MacOSComputerAccessibilityReader& reader) const override;
  std::expected<MacOSComputerPageScrollOutcome, MacOSComputerPageScrollExecutionFailure> perform(
      const std::vector<MacOSComputerResolvedPageScroll>& candidates, ComputerAccessibilityPageScrollDirection direction,
      const MacOSComputerAccessibilityReader& reader) const override;
  // The directions, in the order up, down, left, right, that resolve to at least one candidate; a
  // direction whose axis has no scroll bar while the other axis has one is left out.
  InspectResult<std::vector<ComputerAccessibilityPageScrollDirection>> availableDirections(
      const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) const;
  InspectResult<std::vector<ComputerAccessibilityPageScrollDirection>> resolvableDirections(
      const platform::AccessibilityElement& element, const std::vector<std::string>& actionNames,
      const MacOSComputerAccessibilityReader& reader) const override;
  // The candidate's scroll bar position once it stops moving, polled up to 8 times 25 ms apart; nothing
  // at once without a position before.
  InspectResult<std::optional<MacOSComputerScrollPosition>> awaitSettledPosition(
      const MacOSComputerResolvedPageScroll& candidate, const std::optional<MacOSComputerScrollPosition>& before,
      const MacOSComputerAccessibilityReader& reader) const;

 private:
  AccessibilityOwnProcess own_;
  const MacOSComputerActionPause& pause_;
};

// A position within this of its end in the direction is at the boundary: 0.1 % of the range, at least 1e-6.
double pageScrollBoundaryTolerance(const MacOSComputerScrollPosition& position);
// Values closer than this count as no movement: 0.01 % of the range, at least 1e-6.
double pageScrollMovementTolerance(const MacOSComputerScrollPosition& position);
bool isAtPageScrollBoundary(const MacOSComputerScrollPosition& position, ComputerAccessibilityPageScrollDirection direction);

}  // namespace wayfern
