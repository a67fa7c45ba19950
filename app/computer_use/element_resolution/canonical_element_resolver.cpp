#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"

#include <algorithm>

#include "app/computer_use/element_resolution/resolved_surface.hpp"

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
  auto scoped = reader;
  scoped.resolvedWindow = window;
  FOUNDATION_TRY(current, rootElement(elementID, window, processID, scoped));
  const bool underWindow = elementID.root() == ComputerAccessibilityElementID::Root::window;
  for (const auto position : elementID.childIndices()) {
    COMPUTER_INSPECT_CHECK(scoped.checkCancellationAndDeadline());
    // An index counts in the whole child list, visible or not (a row a search found scrolled away).
    FOUNDATION_TRY(children, scoped.readEveryChild(current));
    const auto child = std::ranges::find(children.children, position, &MacOSComputerIndexedChild::index);
    if (child == children.children.end()) return std::unexpected(unavailableElement(elementID, scoped));
    current = child->element;
    if (!underWindow) continue;
    // An element another window claims is not this window's, whatever its position.
    FOUNDATION_TRY(owner, windowNumberOfElement(current, scoped));
    if (owner) return std::unexpected(belongsToAnotherWindow(scoped, elementID, *owner));
  }
  return current;
}

}  // namespace wayfern
