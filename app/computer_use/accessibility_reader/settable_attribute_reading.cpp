#include "app/computer_use/accessibility_reader/settable_attribute_reading.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/computer_use/accessibility_reader/accessibility_value_rendering.hpp"

namespace wayfern {

namespace {

using Error = platform::AccessibilityError;
using Attribute = ComputerAccessibilityAttribute;
using ValueType = ComputerAccessibilityValueType;

bool isStatus(std::int32_t status, Error error) { return status == platform::accessibilityStatus(error); }

// Settability questions answered so say nothing is to be set there.
bool isBenignSettabilityStatus(std::int32_t status) {
  return isStatus(status, Error::noValue) || isStatus(status, Error::notImplemented) ||
         isStatus(status, Error::actionUnsupported) || isStatus(status, Error::attributeUnsupported) ||
         isStatus(status, Error::failure);
}

std::string readStatusText(std::int32_t status) {
  if (status == 0 || isStatus(status, Error::noValue)) return "noValue";
  if (isStatus(status, Error::attributeUnsupported)) return "attributeUnsupported";
  return "readFailed";
}

}  // namespace

std::optional<ValueType> expectedAccessibilityValueType(std::string_view attribute) {
  struct Implied {
    std::string_view name;
    ValueType type;
  };
  static constexpr std::array<Implied, 8> kImplied{{{"AXFocused", ValueType::boolean},
                                                    {"AXMinimized", ValueType::boolean},
                                                    {"AXFullScreen", ValueType::boolean},
                                                    {"AXFrontmost", ValueType::boolean},
                                                    {"AXPosition", ValueType::point},
                                                    {"AXSize", ValueType::size},
                                                    {"AXSelectedTextRanges", ValueType::ranges},
                                                    {"AXSelectedTextRange", ValueType::range}}};
  const auto found = std::ranges::find(kImplied, attribute, &Implied::name);
  if (found == kImplied.end()) return std::nullopt;
  return found->type;
}

ComputerAccessibilitySettableAttribute makeSettableAttribute(std::string name, std::int32_t status,
                                                             const std::optional<platform::AccessibilityValue>& value) {
  if (status == 0 && value) {
    if (const auto* carried = value->as<Error>(); carried != nullptr && platform::accessibilityStatus(*carried) != 0) {
      return makeSettableAttribute(std::move(name), platform::accessibilityStatus(*carried), std::nullopt);
    }
  }
  ComputerAccessibilitySettableAttribute record;
  if (status != 0 || !value) {
    record.valueType = expectedAccessibilityValueType(name).value_or(ValueType::unknown);
    record.valueReadStatus = readStatusText(status);
    record.nativeCode = status;
    record.name = std::move(name);
    return record;
  }
  const auto* list = value->as<platform::AccessibilityValue::Array>();
  const bool emptyRanges = name == "AXSelectedTextRanges" && list != nullptr && list->empty();
  record.valueType = emptyRanges ? ValueType::ranges : computerAccessibilityValueType(*value);
  record.valueReadStatus = "available";
  record.nativeType = std::string(accessibilityValueTypeName(*value));
  record.name = std::move(name);
  return record;
}

InspectResult<std::vector<ComputerAccessibilitySettableAttribute>> readSettableAttributes(
    const MacOSComputerAccessibilityReader& reader, const platform::AccessibilityElement& element) {
  using Records = std::vector<ComputerAccessibilitySettableAttribute>;
  const auto disabled = platform::accessibilityStatus(Error::apiDisabled);
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  const auto listed = reader.client->copyAttributeNames(element);
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (!listed) {
    const auto status = platform::accessibilityStatus(listed.error());
    if (status == disabled || !reader.recordUnavailable(element, Attribute::attributeNames)) {
      return std::unexpected(reader.readFailed(Attribute::attributeNames, status));
    }
    return Records{};
  }
  auto names = *listed;
  std::ranges::sort(names);
  names.erase(std::ranges::unique(names).begin(), names.end());

  Records records;
  for (auto& name : names) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const auto settable = reader.client->isAttributeSettable(element, name);
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (!settable) {
      const auto status = platform::accessibilityStatus(settable.error());
      if (isBenignSettabilityStatus(status)) continue;
      if (status == disabled || !reader.recordUnavailable(element, Attribute::settableAttributes)) {
        return std::unexpected(reader.readFailed(Attribute::settableAttributes, status));
      }
      continue;
    }
    if (!*settable) continue;
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const auto value = reader.client->copyAttributeValue(element, name);
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (!value && value.error() == Error::apiDisabled) {
      return std::unexpected(reader.failure(ComputerInspectFailure::Case::accessibilityPermissionDenied));
    }
    const auto status = value ? 0 : platform::accessibilityStatus(value.error());
    records.push_back(makeSettableAttribute(std::move(name), status,
                                            value ? std::optional(*value) : std::nullopt));
  }
  return records;
}

}  // namespace wayfern
