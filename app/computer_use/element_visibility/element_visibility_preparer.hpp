#pragma once
// MacOSComputerElementVisibilityPreparer: before a pointer click on an element of another application,
// brings the element into view in its nearest scroll area, so that the click lands on the element and not
// on whatever lies where it was scrolled away. An element that shows there as it is (wholly, or across
// the area's middle when it is longer: MacOSComputerElementClipping) is left alone. Otherwise it carries
// out MacOSComputerElementRevealPlan's steps, innermost first: "AXScrollToVisible" (AT-SPI's ScrollTo) on
// the element or an ancestor, a cell's settable "AXScrollToVisible", and the scroll area's own step.
// Every component lists ScrollTo over AT-SPI and GTK carries none out, so a ScrollTo that fails, or that
// leaves the element hidden once it had 0.5 s to move, falls through to what the plan held back behind
// it, down to the scroll area. The scroll area moves through its scroll bar by the distance from its
// centre to the element's (MacOSComputerElementAccessibilityScroll); a list's row or cell that GTK 3
// does not draw while it is scrolled away, and so gives no place, is placed by its index among the rows
// that are drawn; up to `kAttempts` scrolls, each given `kSettleWindow` to show. It answers where a click
// on the element lands: its part inside the area, also when the area could move it no further; nothing
// when no part of it can be shown. An element in no scroll area answers its frame as it is.
//
// Calls block until the target answers and pauses block the calling thread: run it on a thread of its
// own or the blocking executor.
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"
#include "app/computer_use/element_visibility/element_reveal_plan.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

class MacOSComputerElementVisibilityPreparer {
 public:
  static constexpr std::size_t kLongestParentChain = 64;
  static constexpr int kAttempts = 4;
  // How long a step is given to show, looked at every `kSettlePollInterval`.
  static constexpr std::chrono::milliseconds kSettleWindow{500};
  static constexpr std::chrono::milliseconds kSettlePollInterval{100};

  struct Ancestor {
    platform::AccessibilityElement element;
    MacOSComputerElementRevealPlan::Capability capability;
  };

  MacOSComputerElementVisibilityPreparer(AccessibilityOwnProcess own, const MacOSComputerActionPause& pause)
      : own_(std::move(own)), pause_(pause) {}

  InspectResult<std::optional<platform::DesktopRect>> prepare(const platform::AccessibilityElement& element,
                                                              const MacOSComputerAccessibilityReader& reader) const;

  // The element and its ancestors up to the first stop role, with what each offers.
  static InspectResult<std::vector<Ancestor>> collectAncestors(const platform::AccessibilityElement& element,
                                                               const MacOSComputerAccessibilityReader& reader);

 private:
  struct ScrollArea {
    std::size_t ancestorIndex = 0;
    platform::DesktopRect frame;
  };
  // The ScrollTo action or the cell write of `step`; false when it did not take.
  InspectResult<bool> carryOut(const MacOSComputerElementRevealPlan::Step& step, const Ancestor& ancestor,
                               const MacOSComputerAccessibilityReader& reader) const;
  InspectResult<std::optional<platform::DesktopRect>> scrollArea(const platform::AccessibilityElement& element,
                                                                 std::optional<platform::DesktopRect> frame,
                                                                 const platform::DesktopRect& area,
                                                                 const MacOSComputerAccessibilityReader& reader) const;
  // The element's frame once it moved from `before`, or as it is when the settle window ends.
  InspectResult<std::optional<platform::DesktopRect>> settled(const platform::AccessibilityElement& element,
                                                              const std::optional<platform::DesktopRect>& before,
                                                              const MacOSComputerAccessibilityReader& reader) const;

  AccessibilityOwnProcess own_;
  const MacOSComputerActionPause& pause_;
};

}  // namespace wayfern
