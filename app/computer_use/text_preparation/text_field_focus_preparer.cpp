#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"

namespace wayfern {

namespace {

ComputerTextFocusFailure focusFailure(ComputerTextFocusFailure::Case kind) {
  ComputerTextFocusFailure failure;
  failure.kind = kind;
  return failure;
}

ComputerTextFocusFailure observationFailure(ComputerInspectFailure inspection) {
  auto failure = focusFailure(ComputerTextFocusFailure::Case::observation);
  failure.observation = std::move(inspection);
  return failure;
}

}  // namespace

std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> MacOSComputerAccessibilityFocus::prepare(
    const platform::AccessibilityElement& element, std::string_view, const MacOSComputerElementFacts& facts,
    const MacOSComputerAccessibilityReader& reader) const {
  constexpr auto kFocused = ComputerAccessibilityAttribute::focused;
  if (facts.focused == true) return MacOSComputerTextFocusMethod::notRequired;
  auto settable = reader.isAttributeSettable(element, "AXFocused", kFocused);
  if (!settable) return std::unexpected(observationFailure(std::move(settable).error()));
  if (!*settable) return std::unexpected(focusFailure(ComputerTextFocusFailure::Case::notConfirmed));
  if (auto ready = reader.checkCancellationAndDeadline(); !ready) {
    return std::unexpected(observationFailure(std::move(ready).error()));
  }
  const auto status = writeAccessibilityAttribute(*reader.client, element, "AXFocused",
                                                  platform::AccessibilityValue::boolean(true), own_);
  if (status != 0) {
    auto failure = focusFailure(ComputerTextFocusFailure::Case::accessibility);
    failure.accessibilityCode = AccessibilityFailureCode::fromStatus(status);
    return std::unexpected(std::move(failure));
  }
  auto focused = reader.readBool(element, "AXFocused", kFocused);
  if (!focused) return std::unexpected(observationFailure(std::move(focused).error()));
  if (*focused != true) return std::unexpected(focusFailure(ComputerTextFocusFailure::Case::notConfirmed));
  return MacOSComputerTextFocusMethod::accessibility;
}

}  // namespace wayfern
