#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/computer_use/accessibility_reader/accessibility_value_rendering.hpp"

namespace wayfern {

using platform::AccessibilityElement;
using platform::AccessibilityError;
using platform::AccessibilityValue;
using Attribute = ComputerAccessibilityAttribute;
using Failure = ComputerInspectFailure;

namespace {

constexpr std::int32_t status(AccessibilityError error) { return platform::accessibilityStatus(error); }

// Family B: family A and the generic failure.
bool isAbsentOrGenericCode(std::int32_t code) { return isAbsentCode(code) || code == status(AccessibilityError::failure); }

bool isStructured(const AccessibilityValue& value) { return accessibilityStructuredValueJSON(value).has_value(); }

bool isGeometry(const AccessibilityValue& value) {
  using platform::AccessibilityValueKind;
  const auto kind = value.kind();
  return kind == AccessibilityValueKind::point || kind == AccessibilityValueKind::size ||
         kind == AccessibilityValueKind::rect || kind == AccessibilityValueKind::range ||
         kind == AccessibilityValueKind::error;
}

}  // namespace

bool isAbsentCode(std::int32_t code) {
  return code == status(AccessibilityError::noValue) || code == status(AccessibilityError::notImplemented) ||
         code == status(AccessibilityError::actionUnsupported) ||
         code == status(AccessibilityError::attributeUnsupported);
}

Failure MacOSComputerAccessibilityReader::failure(Failure::Case kind) const { return Failure(kind, windowID); }

Failure MacOSComputerAccessibilityReader::readFailed(Attribute attribute, std::int32_t code) const {
  // No bus, or none that shows the window's application: said as such, not as a read that failed.
  if (code == status(AccessibilityError::apiDisabled)) {
    if (const auto loss = client->busLossOfWindow(windowID)) return busLost(*loss);
  }
  Failure result(Failure::Case::accessibilityReadFailed, windowID);
  result.attribute = attribute;
  result.code = AccessibilityFailureCode::fromStatus(code);
  return result;
}

Failure MacOSComputerAccessibilityReader::busLost(platform::AccessibilityBusLoss loss) const {
  if (loss == platform::AccessibilityBusLoss::applicationOnEarlierBus) return failure(Failure::Case::accessibilityBusRestarted);
  Failure result(Failure::Case::accessibilityEnvironment, windowID);
  result.environment.kind = ComputerAccessibilityEnvironmentFailure::Case::accessibilityBusUnavailable;
  return result;
}

Failure MacOSComputerAccessibilityReader::valueInvalid(Attribute attribute) const {
  Failure result(Failure::Case::accessibilityValueInvalid, windowID);
  result.attribute = attribute;
  return result;
}

bool MacOSComputerAccessibilityReader::recordUnavailable(const AccessibilityElement& element,
                                                         Attribute attribute) const {
  if (!observationDiagnostics) return false;
  observationDiagnostics->recordUnavailableAttribute(element, attribute);
  return true;
}

InspectResult<void> MacOSComputerAccessibilityReader::checkCancellationAndDeadline() const {
  if (cancellation.stop_requested()) return std::unexpected(failure(Failure::Case::cancelled));
  if (clock->now() >= deadline) return std::unexpected(failure(Failure::Case::deadlineExceeded));
  return {};
}

InspectResult<std::optional<AccessibilityValue>> MacOSComputerAccessibilityReader::copyAttributeValue(
    const AccessibilityElement& element, std::string_view name, Attribute attribute,
    bool genericFailureIsAbsent) const {
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  std::optional<MacOSComputerAXObservedValue> outcome;
  if (observationDiagnostics) {
    outcome = observationDiagnostics->cachedAttributeValue(element, name);
    if (outcome) COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  }
  if (!outcome) {
    std::optional<std::int64_t> revision;
    if (observationDiagnostics && observationDiagnostics->ensureInvalidationMonitor(element)) {
      revision = observationDiagnostics->dropInvalidatedCaches();
    }
    outcome = MacOSComputerAXObservedValue::fromResult(client->copyAttributeValue(element, name));
    COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
    if (observationDiagnostics) observationDiagnostics->storeCachedAttributeValue(*outcome, element, name, revision);
    COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  }
  switch (outcome->kind) {
    case MacOSComputerAXObservedValue::Case::value: return outcome->object;
    case MacOSComputerAXObservedValue::Case::absent: return std::nullopt;
    case MacOSComputerAXObservedValue::Case::failure: break;
  }
  const auto code = outcome->code;
  if (isAbsentCode(code) || (genericFailureIsAbsent && code == status(AccessibilityError::failure))) {
    return std::nullopt;
  }
  if (code == status(AccessibilityError::apiDisabled) || !recordUnavailable(element, attribute)) {
    return std::unexpected(readFailed(attribute, code));
  }
  return std::nullopt;
}

InspectResult<std::optional<AccessibilityValue>> MacOSComputerAccessibilityReader::copyGeometryValue(
    const AccessibilityElement& element, std::string_view name, Attribute attribute) const {
  FOUNDATION_TRY(value, copyAttributeValue(element, name, attribute, false));
  if (!value) return std::nullopt;
  if (!isGeometry(*value)) {
    recordUnavailable(element, attribute);
    return std::nullopt;
  }
  return value;
}

InspectResult<std::optional<AccessibilityElement>> MacOSComputerAccessibilityReader::copyElementAttribute(
    const AccessibilityElement& element, std::string_view name, Attribute attribute) const {
  FOUNDATION_TRY(value, copyAttributeValue(element, name, attribute, true));
  if (!value) return std::nullopt;
  if (const auto* held = value->as<AccessibilityElement>()) return *held;
  if (!recordUnavailable(element, attribute)) return std::unexpected(valueInvalid(attribute));
  return std::nullopt;
}

InspectResult<bool> MacOSComputerAccessibilityReader::hasElementAttribute(const AccessibilityElement& element,
                                                                          std::string_view name,
                                                                          Attribute attribute) const {
  FOUNDATION_TRY(held, copyElementAttribute(element, name, attribute));
  return held.has_value();
}

InspectResult<std::optional<std::string>> MacOSComputerAccessibilityReader::readAttributeValue(
    const AccessibilityElement& element, std::string_view name, Attribute attribute) const {
  auto copied = copyAttributeValue(element, name, attribute, true);
  if (!copied) {
    const auto& failed = copied.error();
    if (failed.kind == Failure::Case::accessibilityReadFailed &&
        failed.code == AccessibilityFailureCode::Case::illegalArgument) {
      return std::nullopt;
    }
    return std::unexpected(copied.error());
  }
  if (!*copied) return std::nullopt;
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  if (auto text = accessibilityScalarValueText(**copied)) return text;
  if (!isStructured(**copied)) recordUnavailable(element, attribute);
  return std::nullopt;
}

InspectResult<std::optional<bool>> MacOSComputerAccessibilityReader::readBool(const AccessibilityElement& element,
                                                                              std::string_view name,
                                                                              Attribute attribute) const {
  FOUNDATION_TRY(value, copyAttributeValue(element, name, attribute, true));
  if (!value) return std::nullopt;
  if (const auto* flag = value->as<bool>()) return *flag;
  if (!recordUnavailable(element, attribute)) return std::unexpected(valueInvalid(attribute));
  return std::nullopt;
}

InspectResult<bool> MacOSComputerAccessibilityReader::isHidden(const AccessibilityElement& element) const {
  auto copied = copyAttributeValue(element, "AXHidden", Attribute::hidden, false);
  if (!copied) {
    if (copied.error().kind == Failure::Case::accessibilityReadFailed &&
        copied.error().code == AccessibilityFailureCode::Case::illegalArgument) {
      return false;
    }
    return std::unexpected(copied.error());
  }
  if (!*copied) return false;
  if (const auto* flag = (*copied)->as<bool>()) return *flag;
  if (!recordUnavailable(element, Attribute::hidden)) return std::unexpected(valueInvalid(Attribute::hidden));
  return false;
}

InspectResult<std::optional<platform::DesktopRect>> MacOSComputerAccessibilityReader::readFrame(
    const AccessibilityElement& element) const {
  FOUNDATION_TRY(position, copyAttributeValue(element, "AXPosition", Attribute::position, false));
  if (!position) return std::nullopt;
  if (!isGeometry(*position)) {
    recordUnavailable(element, Attribute::position);
    return std::nullopt;
  }
  FOUNDATION_TRY(size, copyGeometryValue(element, "AXSize", Attribute::size));
  if (!size) return std::nullopt;
  const auto* origin = position->as<platform::DesktopPoint>();
  const auto* extent = size->as<platform::AccessibilitySize>();
  if (origin == nullptr || extent == nullptr) return std::nullopt;
  const platform::DesktopRect frame{origin->x, origin->y, extent->width, extent->height};
  const bool finite = std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width) &&
                      std::isfinite(frame.height);
  if (!finite || frame.width <= 0 || frame.height <= 0) return std::nullopt;
  return frame;
}

InspectResult<platform::DesktopRect> MacOSComputerAccessibilityReader::readFrameRequired(
    const AccessibilityElement& element) const {
  auto plain = *this;
  plain.observationDiagnostics.reset();
  FOUNDATION_TRY(frame, plain.readFrame(element));
  if (!frame) return std::unexpected(valueInvalid(Attribute::windowFrame));
  return *frame;
}

InspectResult<bool> MacOSComputerAccessibilityReader::isAttributeSettable(const AccessibilityElement& element,
                                                                          std::string_view name,
                                                                          Attribute attribute) const {
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  if (observationDiagnostics) {
    if (const auto kept = observationDiagnostics->cachedSettable(element, name)) return *kept;
  }
  const auto settable = client->isAttributeSettable(element, name);
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  if (settable) return *settable;
  const auto code = status(settable.error());
  if (isAbsentOrGenericCode(code)) return false;
  if (code == status(AccessibilityError::apiDisabled) || !recordUnavailable(element, attribute)) {
    return std::unexpected(readFailed(attribute, code));
  }
  return false;
}

InspectResult<std::vector<std::string>> MacOSComputerAccessibilityReader::readActionNames(
    const AccessibilityElement& element, bool suppressDisclosure) const {
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  std::optional<std::vector<std::string>> kept;
  if (observationDiagnostics) kept = observationDiagnostics->cachedActionNames(element);
  auto names = kept ? platform::AccessibilityResult<std::vector<std::string>>(std::move(*kept))
                    : client->copyActionNames(element);
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  if (!names) {
    const auto code = status(names.error());
    if (isAbsentOrGenericCode(code)) return std::vector<std::string>{};
    if (code == status(AccessibilityError::apiDisabled) || !recordUnavailable(element, Attribute::actionNames)) {
      return std::unexpected(readFailed(Attribute::actionNames, code));
    }
    return std::vector<std::string>{};
  }
  auto actions = std::move(*names);
  if (suppressDisclosure) return actions;
  FOUNDATION_TRY(settable, isAttributeSettable(element, "AXDisclosing", Attribute::disclosing));
  if (!settable) return actions;
  FOUNDATION_TRY(disclosing, readBool(element, "AXDisclosing", Attribute::disclosing));
  if (!disclosing) return actions;
  const std::string disclosure = *disclosing ? "AXCollapse" : "AXExpand";
  if (std::ranges::find(actions, disclosure) == actions.end()) actions.push_back(disclosure);
  return actions;
}

InspectResult<std::vector<ComputerScrollAxis>> MacOSComputerAccessibilityReader::readScrollBars(
    const AccessibilityElement& element) const {
  std::vector<ComputerScrollAxis> axes;
  FOUNDATION_TRY(horizontal, hasElementAttribute(element, "AXHorizontalScrollBar", Attribute::horizontalScrollBar));
  if (horizontal) axes.push_back(ComputerScrollAxis::horizontal);
  FOUNDATION_TRY(vertical, hasElementAttribute(element, "AXVerticalScrollBar", Attribute::verticalScrollBar));
  if (vertical) axes.push_back(ComputerScrollAxis::vertical);
  return axes;
}


}  // namespace wayfern
