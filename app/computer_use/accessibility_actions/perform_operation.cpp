#include "app/computer_use/accessibility_actions/perform_operation.hpp"

#include <algorithm>
#include <string>

#include "app/computer_use/accessibility_actions/attribute_write.hpp"

namespace wayfern {

namespace {

using Failure = ComputerAccessibilityFailure;
using ScrollFailure = MacOSComputerPageScrollExecutionFailure;
using platform::AccessibilityError;

// The target answers these when the action was delivered but it could not say so in time, or for an
// action it carries out without a handler of its own; the action counts as performed.
bool actionAccepted(std::int32_t status) {
  return status == 0 || status == platform::accessibilityStatus(AccessibilityError::cannotComplete) ||
         status == platform::accessibilityStatus(AccessibilityError::attributeUnsupported);
}

// Expand and collapse by writing the opposite of "AXDisclosing"; false when it cannot be toggled and
// the action must be performed instead.
AccessibilityOperationResult<bool> toggleDisclosure(const MacOSComputerAccessibilityOperation& operation,
                                                    const std::string& nativeName) {
  constexpr auto kDisclosing = ComputerAccessibilityAttribute::disclosing;
  const auto& reader = operation.reader;
  auto settable = reader.isAttributeSettable(operation.element, "AXDisclosing", kDisclosing);
  if (!settable) return std::unexpected(operation.prerequisite(std::move(settable).error()));
  if (!*settable) return false;
  auto disclosing = reader.readBool(operation.element, "AXDisclosing", kDisclosing);
  if (!disclosing) return std::unexpected(operation.prerequisite(std::move(disclosing).error()));
  if (!*disclosing) return false;
  const auto status = writeAccessibilityAttribute(*reader.client, operation.element, "AXDisclosing",
                                                  platform::AccessibilityValue::boolean(!**disclosing), operation.own);
  if (status != 0) return std::unexpected(operation.operationFailed(nativeName, status));
  return true;
}

AccessibilityOperationResult<void> performNamedAction(const MacOSComputerAccessibilityOperation& operation) {
  const auto& name = operation.action.actionName;
  if (!name || std::ranges::count(operation.facts.actionNames, name->nativeValue()) == 0) {
    return std::unexpected(operation.unavailable());
  }
  const auto& nativeName = name->nativeValue();
  if (nativeName == "AXExpand" || nativeName == "AXCollapse") {
    FOUNDATION_TRY(toggled, toggleDisclosure(operation, nativeName));
    if (toggled) return {};
  }
  const auto status = performAccessibilityAction(*operation.reader.client, operation.element, nativeName, operation.own);
  if (!actionAccepted(status)) return std::unexpected(operation.operationFailed(nativeName, status));
  return {};
}

Failure translatedScrollFailure(const MacOSComputerAccessibilityOperation& operation, ScrollFailure failure,
                                ComputerAccessibilityPageScrollDirection direction) {
  const auto methodOperation = [&] { return "scrollByPage:" + std::string(foundation::caseName(failure.method)); };
  switch (failure.kind) {
    case ScrollFailure::Case::prerequisite: return operation.prerequisite(*std::move(failure.inspection));
    case ScrollFailure::Case::postActionObservationFailed:
      return operation.observationFailed(*std::move(failure.inspection));
    case ScrollFailure::Case::operationFailed: return operation.operationFailed(methodOperation(), failure.code);
    case ScrollFailure::Case::movementUnverified: {
      auto unverified = operation.failure(Failure::Case::movementUnverified);
      unverified.method = failure.method;
      return unverified;
    }
    case ScrollFailure::Case::unavailable: break;
  }
  return operation.unavailable("scrollByPage:" + std::string(foundation::caseName(direction)));
}

// Moves the first candidate of the preferred method to the front; the others keep their order.
void preferMethod(std::vector<MacOSComputerResolvedPageScroll>& candidates, ComputerAccessibilityScrollMethod method) {
  const auto preferred = std::ranges::find(candidates, method, &MacOSComputerResolvedPageScroll::method);
  if (preferred != candidates.end()) std::rotate(candidates.begin(), preferred, preferred + 1);
}

AccessibilityOperationResult<ComputerAccessibilityScrollResult> scrollByPage(
    const MacOSComputerAccessibilityOperation& operation, const MacOSComputerPageScrolling& scrolling) {
  const auto& direction = operation.action.pageScrollDirection;
  if (!direction) return std::unexpected(operation.unavailable());
  const auto& reader = operation.reader;
  const auto prerequisite = [&](ComputerInspectFailure inspection) {
    return std::unexpected(operation.prerequisite(std::move(inspection)));
  };
  auto axes = reader.readScrollBars(operation.element);
  if (!axes) return prerequisite(std::move(axes).error());
  std::vector<MacOSComputerResolvedPageScroll> candidates;
  if (axes->empty() || std::ranges::count(*axes, pageScrollAxis(*direction)) > 0) {
    auto scrollBar = scrolling.scrollBarElement(*direction, operation.element, reader);
    if (!scrollBar) return prerequisite(std::move(scrollBar).error());
    auto resolved = scrolling.resolve(*direction, operation.element, *scrollBar, reader);
    if (!resolved) return prerequisite(std::move(resolved).error());
    candidates = *std::move(resolved);
  }
  if (operation.action.scrollMethod) preferMethod(candidates, *operation.action.scrollMethod);
  auto performed = scrolling.perform(candidates, *direction, reader);
  if (!performed) return std::unexpected(translatedScrollFailure(operation, std::move(performed).error(), *direction));
  return ComputerAccessibilityScrollResult{operation.actionIndex, performed->outcome, performed->position};
}

AccessibilityOperationResult<void> setAttribute(const MacOSComputerAccessibilityOperation& operation) {
  const auto& action = operation.action;
  if (!action.attributeName || !action.value) return std::unexpected(operation.unavailable());
  return checkAndWriteAttribute(operation, *action.attributeName, *action.value,
                                MacOSComputerAccessibilityOperation::operationDescription(action));
}

}  // namespace

AccessibilityOperationResult<std::optional<ComputerAccessibilityScrollResult>> performAccessibilityOperation(
    const MacOSComputerAccessibilityOperation& operation, const MacOSComputerAccessibilityCollaborators& collaborators) {
  using Result = std::optional<ComputerAccessibilityScrollResult>;
  if (auto ready = operation.reader.checkCancellationAndDeadline(); !ready) {
    return std::unexpected(operation.prerequisite(std::move(ready).error()));
  }
  switch (operation.action.operation) {
    case ComputerAccessibilityActionOperation::performAction: {
      COMPUTER_INSPECT_CHECK(performNamedAction(operation));
      return Result();
    }
    case ComputerAccessibilityActionOperation::scrollByPage: {
      FOUNDATION_TRY(scrolled, scrollByPage(operation, collaborators.pageScrolling));
      return Result(scrolled);
    }
    case ComputerAccessibilityActionOperation::setAttribute:
    case ComputerAccessibilityActionOperation::setValue: {
      COMPUTER_INSPECT_CHECK(setAttribute(operation));
      return Result();
    }
    case ComputerAccessibilityActionOperation::reveal:
    case ComputerAccessibilityActionOperation::selectText: break;
  }
  // The executor carries out reveal and selectText itself.
  return std::unexpected(operation.unavailable());
}

}  // namespace wayfern
