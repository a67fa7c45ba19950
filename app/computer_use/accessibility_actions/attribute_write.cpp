#include "app/computer_use/accessibility_actions/attribute_write.hpp"

#include <algorithm>
#include <chrono>
#include <string>

namespace wayfern {

namespace {

using AttributeValue = ComputerAccessibilityAttributeValue;
using platform::AccessibilityValue;

struct NativeValueOf {
  std::optional<AccessibilityValue> operator()(const std::string& text) const { return AccessibilityValue::string(text); }
  std::optional<AccessibilityValue> operator()(std::int64_t number) const { return AccessibilityValue::integer(number); }
  std::optional<AccessibilityValue> operator()(double number) const { return AccessibilityValue::real(number); }
  std::optional<AccessibilityValue> operator()(bool flag) const { return AccessibilityValue::boolean(flag); }
  std::optional<AccessibilityValue> operator()(const AttributeValue::Date& date) const {
    return AccessibilityValue::date(std::chrono::time_point_cast<platform::AccessibilityDate::duration>(date.instant));
  }
  std::optional<AccessibilityValue> operator()(const AttributeValue::Point& point) const {
    return AccessibilityValue::point({point.x, point.y});
  }
  std::optional<AccessibilityValue> operator()(const AttributeValue::Size& size) const {
    return AccessibilityValue::size({size.width, size.height});
  }
  std::optional<AccessibilityValue> operator()(const AttributeValue::Range& range) const {
    return AccessibilityValue::range({range.location, range.length});
  }
  std::optional<AccessibilityValue> operator()(const AttributeValue::Rect& rect) const {
    return AccessibilityValue::rect({rect.x, rect.y, rect.width, rect.height});
  }
  std::optional<AccessibilityValue> operator()(const AttributeValue::Ranges& ranges) const {
    AccessibilityValue::Array members;
    for (const auto& member : ranges.values) {
      const auto* range = std::get_if<AttributeValue::Range>(&member.payload());
      if (!range) return std::nullopt;
      members.push_back(AccessibilityValue::range({range->location, range->length}));
    }
    return AccessibilityValue::array(std::move(members));
  }
};

}  // namespace

std::optional<AccessibilityValue> nativeAccessibilityValue(const AttributeValue& value) {
  return std::visit(NativeValueOf{}, value.payload());
}

AccessibilityOperationResult<AccessibilityValue> checkAttributeWrite(const MacOSComputerAccessibilityOperation& operation,
                                                                     std::string_view attribute,
                                                                     const AttributeValue& value,
                                                                     std::string_view operationText) {
  using Type = ComputerAccessibilityValueType;
  const auto& settable = operation.facts.settableAttributes;
  const auto declared = std::ranges::find(settable, attribute, &ComputerAccessibilitySettableAttribute::name);
  if (declared == settable.end() || declared->valueType == Type::unknown || declared->valueType == Type::unsupported) {
    return std::unexpected(operation.unavailable(std::string(operationText)));
  }
  if (declared->valueType != value.valueType()) {
    auto mismatch = operation.failure(ComputerAccessibilityFailure::Case::valueTypeMismatch);
    mismatch.attribute = std::string(attribute);
    mismatch.expected = declared->valueType;
    mismatch.actual = value.valueType();
    return std::unexpected(std::move(mismatch));
  }
  auto native = nativeAccessibilityValue(value);
  if (!native) return std::unexpected(operation.unavailable(std::string(operationText)));
  return *std::move(native);
}

AccessibilityOperationResult<void> writeCheckedAttribute(const MacOSComputerAccessibilityOperation& operation,
                                                         std::string_view attribute, const AccessibilityValue& value) {
  const auto status =
      writeAccessibilityAttribute(*operation.reader.client, operation.element, attribute, value, operation.own);
  if (status != 0) return std::unexpected(operation.operationFailed(std::string(attribute), status));
  return {};
}

AccessibilityOperationResult<void> checkAndWriteAttribute(const MacOSComputerAccessibilityOperation& operation,
                                                          std::string_view attribute, const AttributeValue& value,
                                                          std::string_view operationText) {
  FOUNDATION_TRY(native, checkAttributeWrite(operation, attribute, value, operationText));
  return writeCheckedAttribute(operation, attribute, native);
}

}  // namespace wayfern
