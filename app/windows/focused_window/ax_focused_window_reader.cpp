#include "app/windows/focused_window/ax_focused_window_reader.hpp"

#include <chrono>

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

FocusedWindowDiscoveryEvent FocusedWindowReading::event(std::int32_t processID) const {
  auto evidence = WindowEvidence::fresh(WindowEvidenceSource::accessibility, WindowEvidenceReliability::authoritative,
                                        std::chrono::system_clock::now());
  if (const auto* window = std::get_if<focused>(&value)) {
    return FocusedWindowDiscoveryEvent::focused{window->identity, std::move(evidence)};
  }
  return FocusedWindowDiscoveryEvent::unavailable{processID, std::get<unavailable>(value).reason, std::move(evidence)};
}

std::expected<FocusedWindowReading, FocusedWindowDiscoveryFailure> AXFocusedWindowReader::readFocusedWindow(
    const platform::AccessibilityElement& application, std::int32_t processID) const {
  using Failure = FocusedWindowDiscoveryFailure;
  using platform::AccessibilityError;
  const auto focused = client_->copyAttributeValue(application, "AXFocusedWindow");
  if (!focused) {
    if (focused.error() == AccessibilityError::noValue) {
      return FocusedWindowReading::unavailable{FocusedWindowAvailabilityReason::noFocusedWindow{}};
    }
    return std::unexpected(Failure::focusedWindowRead{processID, axFailureCode(focused.error())});
  }
  const auto* window = focused->as<platform::AccessibilityElement>();
  if (window == nullptr) return std::unexpected(Failure::focusedWindowValueInvalid{processID});

  const auto owner = client_->getPid(*window);
  if (!owner) return std::unexpected(Failure::elementProcessRead{processID, axFailureCode(owner.error())});
  if (*owner != processID) return std::unexpected(Failure::processMismatch{processID, *owner});

  const auto windowID = client_->windowNumber(*window);
  if (!windowID) {
    // A window element the desktop cannot match to one window is focused all the same.
    if (windowID.error() == AccessibilityError::illegalArgument) {
      return FocusedWindowReading::unavailable{
          FocusedWindowAvailabilityReason::windowIdentifierUnavailable{AccessibilityFailureCode::Case::illegalArgument}};
    }
    return std::unexpected(Failure::windowIdentifierRead{processID, axFailureCode(windowID.error())});
  }
  if (*windowID == 0) return std::unexpected(Failure::zeroWindowIdentifier{processID});
  return FocusedWindowReading::focused{{*windowID, processID}};
}

}  // namespace wayfern
