#pragma once
// One way of paging an element (MacOSComputerResolvedPageScroll), what performing the ways answers, and
// MacOSComputerPageScrolling, which finds and performs them. MacOSComputerPageActionScrolling is the
// element's own answer: its page-scroll action for the direction, whose movement is proven by the
// direction's scroll bar value. Scroll-bar value writes and page controls are not found by it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"

namespace wayfern {

struct MacOSComputerResolvedPageScroll {
  ComputerAccessibilityScrollMethod method = ComputerAccessibilityScrollMethod::pageAction;
  // value: the scroll bar written; pageControl: the control pressed; pageAction: the element.
  platform::AccessibilityElement element;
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
  std::optional<double> position;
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
  // Performs the first candidate; none is `unavailable`.
  virtual std::expected<MacOSComputerPageScrollOutcome, MacOSComputerPageScrollExecutionFailure> perform(
      const std::vector<MacOSComputerResolvedPageScroll>& candidates, ComputerAccessibilityPageScrollDirection direction,
      const MacOSComputerAccessibilityReader& reader) const = 0;
};

class MacOSComputerPageActionScrolling final : public MacOSComputerPageScrolling {
 public:
  explicit MacOSComputerPageActionScrolling(AccessibilityOwnProcess own) : own_(std::move(own)) {}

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

 private:
  AccessibilityOwnProcess own_;
};

// The axis a direction pages along.
ComputerScrollAxis pageScrollAxis(ComputerAccessibilityPageScrollDirection direction);

}  // namespace wayfern
