#include "app/windows/accessibility_source/elements/ax_window_identity_readers.hpp"

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

std::expected<std::int32_t, AccessibilityObservationFailure> AXWindowIdentityReader::readProcessID(
    const platform::AccessibilityElement& element, WindowIdentity expected) const {
  using Failure = AccessibilityObservationFailure;
  auto processID = client_->getPid(element);
  if (!processID) {
    return std::unexpected(Failure::elementIdentityRead{expected, AccessibilityElementIdentityField::processID,
                                                        axFailureCode(processID.error())});
  }
  if (*processID <= 0) {
    return std::unexpected(Failure::elementIdentityInvalid{
        expected, AccessibilityElementIdentityInvalidReason::nonPositiveProcessID{*processID}});
  }
  return *processID;
}

std::expected<std::uint32_t, AccessibilityObservationFailure> AXWindowIDReader::readWindowID(
    const platform::AccessibilityElement& element, WindowIdentity expected) const {
  using Failure = AccessibilityObservationFailure;
  auto windowID = client_->windowNumber(element);
  if (!windowID) {
    return std::unexpected(Failure::elementIdentityRead{
        expected, AccessibilityElementIdentityField::windowIdentifier, axFailureCode(windowID.error())});
  }
  if (*windowID == 0) {
    return std::unexpected(
        Failure::elementIdentityInvalid{expected, AccessibilityElementIdentityInvalidReason::zeroWindowIdentifier{}});
  }
  return *windowID;
}

std::expected<void, AccessibilityObservationFailure> verifyElementIdentity(
    const AXWindowIdentityReader& identityReader, const AXWindowIDReader& windowIDReader,
    const platform::AccessibilityElement& element, WindowIdentity expected) {
  auto processID = identityReader.readProcessID(element, expected);
  if (!processID) return std::unexpected(std::move(processID).error());
  auto windowID = windowIDReader.readWindowID(element, expected);
  if (!windowID) return std::unexpected(std::move(windowID).error());
  const WindowIdentity actual{*windowID, *processID};
  if (actual != expected) return std::unexpected(AccessibilityObservationFailure::elementIdentityChanged{expected, actual});
  return {};
}

}  // namespace wayfern
