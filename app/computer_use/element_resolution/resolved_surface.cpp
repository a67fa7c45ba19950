#include "app/computer_use/element_resolution/resolved_surface.hpp"

#include <unordered_set>

#include "app/computer_use/element_resolution/retained_element_under_root.hpp"
#include "app/computer_use/inspect/visible_tree_walk.hpp"

namespace wayfern {

InspectResult<bool> liesInResolvedSurface(const platform::AccessibilityElement& element,
                                          const platform::AccessibilityElement& ownerWindow,
                                          const MacOSComputerAccessibilityReader& reader) {
  if (!reader.resolvedWindow) return false;
  const auto& surface = *reader.resolvedWindow;
  FOUNDATION_TRY(role, reader.readAttributeValue(surface, "AXRole", ComputerAccessibilityAttribute::role));
  if (role != "AXSheet" && role != "AXDrawer" && role != "AXPopover") return false;
  FOUNDATION_TRY(attachedTo, reader.copyElementAttribute(surface, "AXWindow", ComputerAccessibilityAttribute::window));
  if (attachedTo != ownerWindow) return false;
  std::unordered_set<platform::AccessibilityElement> seen;
  auto current = element;
  for (int step = 0; step < kMaximumParentSteps; ++step) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (current == surface) return true;
    if (current == ownerWindow || !seen.insert(current).second) return false;
    FOUNDATION_TRY(parent, reader.copyElementAttribute(current, "AXParent", ComputerAccessibilityAttribute::parent));
    if (!parent) return false;
    current = *parent;
  }
  return false;
}

InspectResult<std::optional<std::uint32_t>> windowNumberOfElement(const platform::AccessibilityElement& element,
                                                                  const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(number, otherWindowNumber(element, reader));
  if (!number) return number;
  FOUNDATION_TRY(owner, reader.copyElementAttribute(element, "AXWindow", ComputerAccessibilityAttribute::window));
  if (!owner) return std::optional<std::uint32_t>{};
  FOUNDATION_TRY(inSurface, liesInResolvedSurface(element, *owner, reader));
  if (inSurface) return std::optional<std::uint32_t>{};
  return number;
}

ComputerInspectFailure belongsToAnotherWindow(const MacOSComputerAccessibilityReader& reader,
                                              const ComputerAccessibilityElementID& elementID, std::uint32_t owner) {
  auto failure = reader.failure(ComputerInspectFailure::Case::elementBelongsToAnotherWindow);
  failure.elementID = elementID.rawValue();
  failure.ownerWindowID = owner;
  return failure;
}

}  // namespace wayfern
