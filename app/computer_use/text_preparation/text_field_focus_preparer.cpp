#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"

#include <algorithm>
#include <array>

namespace wayfern {

namespace {

using FocusFailure = ComputerTextFocusFailure;
using Failed = std::unexpected<ComputerTextFocusFailure>;

constexpr std::array<std::string_view, 3> kTextRoles{"AXTextField", "AXTextArea", "AXDateTimeArea"};

}  // namespace

bool textFocusNeeded(const MacOSComputerElementFacts& facts) {
  if (std::ranges::find(kTextRoles, facts.role) == kTextRoles.end()) return false;
  const bool settable = std::ranges::any_of(
      facts.settableAttributes, [](const ComputerAccessibilitySettableAttribute& attribute) { return attribute.name == "AXFocused"; });
  return settable && facts.focused != true;
}

std::expected<bool, ComputerTextFocusFailure> MacOSComputerFocusConfirmation::confirmed(
    const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) const {
  const auto giveUp = reader.clock->now() + kWindow;
  for (;;) {
    auto focused = reader.readBool(element, "AXFocused", ComputerAccessibilityAttribute::focused);
    if (!focused) return Failed(FocusFailure::observationFailed(std::move(focused).error()));
    if (*focused == true) return true;
    if (reader.clock->now() >= giveUp) return false;
    // The pause ends early only when the task is cancelled.
    if (!pause.pause(kInterval, reader.cancellation)) {
      return Failed(FocusFailure::observationFailed(reader.failure(ComputerInspectFailure::Case::cancelled)));
    }
  }
}

std::expected<MacOSComputerTextFocusMethod, ComputerTextFocusFailure> MacOSComputerAccessibilityFocus::prepare(
    const platform::AccessibilityElement& element, std::string_view elementID, const MacOSComputerElementFacts& facts,
    const MacOSComputerAccessibilityReader& reader) const {
  if (!textFocusNeeded(facts) || windows_.activeWindow() != reader.windowID) return MacOSComputerTextFocusMethod::notRequired;
  if (auto ready = reader.checkCancellationAndDeadline(); !ready) return Failed(FocusFailure::observationFailed(std::move(ready).error()));
  const auto status = writeAccessibilityAttribute(*reader.client, element, "AXFocused",
                                                  platform::AccessibilityValue::boolean(true), own_);
  // A toolkit that lists the focus as settable yet offers no way to move it (GTK 4) cannot be asked:
  // the value goes in without it, as for a field whose focus is not settable.
  if (status == platform::accessibilityStatus(platform::AccessibilityError::attributeUnsupported)) {
    return MacOSComputerTextFocusMethod::notRequired;
  }
  if (status != 0) return Failed(FocusFailure::accessibilityFailed(status));
  auto confirmed = confirmation_.confirmed(element, reader);
  if (!confirmed) return Failed(std::move(confirmed).error());
  if (*confirmed) return MacOSComputerTextFocusMethod::accessibility;
  if (click_ == nullptr) return Failed(FocusFailure::of(FocusFailure::Case::notConfirmed));
  const auto processID = reader.client->getPid(element);
  if (!processID) return Failed(FocusFailure::accessibilityFailed(platform::accessibilityStatus(processID.error())));
  return click_->click(element, elementID, *processID, reader);
}

}  // namespace wayfern
