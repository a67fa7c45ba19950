#pragma once
// MacOSComputerElementVisibilityPreparer: before a pointer action on an element of another application,
// makes sure the element's centre lies inside the visible part of its scroll containers. When it does
// not, it carries out MacOSComputerElementRevealPlan's steps ("AXScrollToVisible", a cell's settable
// "AXScrollToVisible", scroll bar writes) and then polls the element for up to 0.5 s, every 0.1 s, until
// its centre shows. It answers the element's frame, or nothing when it stays hidden or cannot be
// measured. Every write and action adds 1 to the caller's mutation counter just before it is issued.
//
// Calls block until the target answers and pauses block the calling thread: run it on a thread of its
// own or the blocking executor.
#include <cstddef>
#include <cstdint>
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
  static constexpr std::size_t kMostContentElements = 4096;
  static constexpr std::chrono::milliseconds kSettleWindow{500};
  static constexpr std::chrono::milliseconds kSettlePollInterval{100};

  struct Ancestor {
    platform::AccessibilityElement element;
    MacOSComputerElementRevealPlan::Capability capability;
  };

  MacOSComputerElementVisibilityPreparer(const AccessibilityOwnProcess& own, const MacOSComputerActionPause& pause)
      : own_(own), pause_(pause) {}

  InspectResult<std::optional<platform::DesktopRect>> prepare(const platform::AccessibilityElement& element,
                                                              const MacOSComputerAccessibilityReader& reader,
                                                              std::int64_t& mutationCounter) const;

  // The visible area of the element's scroll containers, up to and with its window (or sheet, menu,
  // popover); empty when they do not overlap; nothing when a frame or parent is missing or the chain loops.
  static InspectResult<std::optional<platform::DesktopRect>> ancestorClipRect(
      const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader);
  // The element and its ancestors up to the first stop role, with what each offers.
  static InspectResult<std::vector<Ancestor>> collectAncestors(const platform::AccessibilityElement& element,
                                                               const MacOSComputerAccessibilityReader& reader);
  // The union of the frames of what the container holds, nested scroll containers and scroll bars left
  // out; nothing when no frame is known, a child list is incomplete or more than 4096 elements are held.
  static InspectResult<std::optional<platform::DesktopRect>> contentBounds(
      const platform::AccessibilityElement& container, const MacOSComputerAccessibilityReader& reader);
  InspectResult<void> revealByGeometry(const platform::AccessibilityElement& element,
                                       const platform::AccessibilityElement& container,
                                       const MacOSComputerAccessibilityReader& reader, std::int64_t& mutationCounter,
                                       const platform::DesktopRect& targetFrame) const;

 private:
  InspectResult<void> carryOut(const MacOSComputerElementRevealPlan::Step& step, const Ancestor& ancestor,
                               const MacOSComputerAccessibilityReader& reader, std::int64_t& mutationCounter) const;
  // Nothing when the element could not be measured at a geometry step.
  InspectResult<bool> carryOutPlan(const platform::AccessibilityElement& element,
                                   const MacOSComputerAccessibilityReader& reader,
                                   std::int64_t& mutationCounter) const;
  InspectResult<std::optional<platform::DesktopRect>> settle(const platform::AccessibilityElement& element,
                                                             const MacOSComputerAccessibilityReader& reader,
                                                             std::int64_t startCount,
                                                             const std::int64_t& mutationCounter) const;

  const AccessibilityOwnProcess& own_;
  const MacOSComputerActionPause& pause_;
};

}  // namespace wayfern
