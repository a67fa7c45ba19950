#include "app/computer_use/element_resolution/retained_element_under_root.hpp"

#include <unordered_set>

#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "app/computer_use/element_resolution/resolved_surface.hpp"
#include "app/computer_use/inspect/visible_tree_walk.hpp"

namespace wayfern {

namespace {

using Failure = ComputerInspectFailure;
using Found = std::optional<platform::AccessibilityElement>;

InspectResult<std::int32_t> processOf(const platform::AccessibilityElement& element,
                                      const MacOSComputerAccessibilityReader& reader) {
  const auto processID = reader.client->getPid(element);
  if (!processID || *processID <= 0) return std::unexpected(reader.failure(Failure::Case::windowOwnerInvalid));
  return *processID;
}

InspectResult<platform::AccessibilityElement> rootOf(const ComputerAccessibilityElementID& elementID,
                                                     const platform::AccessibilityElement& window,
                                                     const MacOSComputerAccessibilityReader& reader) {
  if (elementID.root() == ComputerAccessibilityElementID::Root::window) return window;
  FOUNDATION_TRY(processID, processOf(window, reader));
  FOUNDATION_TRY(menuBar, reader.copyElementAttribute(reader.client->applicationElement(processID), "AXMenuBar",
                                                      ComputerAccessibilityAttribute::menuBar));
  if (!menuBar) {
    auto failure = reader.failure(Failure::Case::elementUnavailable);
    failure.elementID = elementID.rawValue();
    return std::unexpected(std::move(failure));
  }
  return *menuBar;
}

// A parent the application no longer has: the element left the tree.
bool isVanishedParent(const Failure& failure) {
  return failure.kind == Failure::Case::accessibilityReadFailed && failure.attribute == ComputerAccessibilityAttribute::parent &&
         (failure.code == AccessibilityFailureCode::Case::failure ||
          failure.code == AccessibilityFailureCode::Case::invalidUIElement);
}

}  // namespace

InspectResult<Found> retainedElementUnderRoot(const ComputerRetainedElementIdentity& identity,
                                              const ComputerAccessibilityElementID& elementID,
                                              const platform::AccessibilityElement& window,
                                              const MacOSComputerAccessibilityReader& reader) {
  const auto* retained = MacOSComputerNativeElementIdentity::elementOf(identity);
  if (retained == nullptr) return Found{};
  auto scoped = reader;
  scoped.resolvedWindow = window;
  FOUNDATION_TRY(root, rootOf(elementID, window, scoped));
  FOUNDATION_TRY(rootProcess, processOf(root, scoped));
  const bool underWindow = elementID.root() == ComputerAccessibilityElementID::Root::window;
  std::unordered_set<platform::AccessibilityElement> seen;
  auto current = *retained;
  for (int step = 0; step < kMaximumParentSteps; ++step) {
    COMPUTER_INSPECT_CHECK(scoped.checkCancellationAndDeadline());
    const auto processID = scoped.client->getPid(current);
    if (!processID || *processID != rootProcess || !seen.insert(current).second) return Found{};
    if (current == root) return Found{*retained};
    if (underWindow) {
      FOUNDATION_TRY(other, windowNumberOfElement(current, scoped));
      if (other) return std::unexpected(belongsToAnotherWindow(scoped, elementID, *other));
    }
    auto parent = scoped.copyElementAttribute(current, "AXParent", ComputerAccessibilityAttribute::parent);
    if (!parent) {
      if (isVanishedParent(parent.error())) return Found{};
      return std::unexpected(std::move(parent).error());
    }
    if (!*parent) return Found{};
    current = **parent;
  }
  return Found{};
}

}  // namespace wayfern
