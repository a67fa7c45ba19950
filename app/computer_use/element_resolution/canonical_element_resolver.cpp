#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"

#include <algorithm>

namespace wayfern {

namespace {

ComputerInspectFailure unavailableElement(const ComputerAccessibilityElementID& elementID,
                                          const MacOSComputerAccessibilityReader& reader) {
  auto failure = reader.failure(ComputerInspectFailure::Case::elementUnavailable);
  failure.elementID = elementID.rawValue();
  return failure;
}

InspectResult<platform::AccessibilityElement> rootElement(const ComputerAccessibilityElementID& elementID,
                                                          const platform::AccessibilityElement& window,
                                                          std::int32_t processID,
                                                          const MacOSComputerAccessibilityReader& reader) {
  if (elementID.root() == ComputerAccessibilityElementID::Root::window) return window;
  FOUNDATION_TRY(menuBar, reader.copyElementAttribute(reader.client->applicationElement(processID), "AXMenuBar",
                                                      ComputerAccessibilityAttribute::menuBar));
  if (!menuBar) return std::unexpected(unavailableElement(elementID, reader));
  return *menuBar;
}

}  // namespace

InspectResult<platform::AccessibilityElement> MacOSComputerIndexPathResolver::resolve(
    const ComputerAccessibilityElementID& elementID, const platform::AccessibilityElement& window,
    std::int32_t processID, const MacOSComputerAccessibilityReader& reader) const {
  FOUNDATION_TRY(current, rootElement(elementID, window, processID, reader));
  for (const auto position : elementID.childIndices()) {
    FOUNDATION_TRY(children, reader.readVisibleChildren(current));
    const auto child = std::ranges::find(children.children, position, &MacOSComputerIndexedChild::index);
    if (child == children.children.end()) return std::unexpected(unavailableElement(elementID, reader));
    current = child->element;
  }
  return current;
}

}  // namespace wayfern
