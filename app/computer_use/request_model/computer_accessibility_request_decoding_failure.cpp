#include "app/computer_use/request_model/computer_accessibility_request_decoding_failure.hpp"

#include "app/computer_use/request_model/computer_argument_checks.hpp"

namespace wayfern {

using AccessibilityDecodingFailure = ComputerAccessibilityRequestDecodingFailure;

AccessibilityDecodingFailure AccessibilityDecodingFailure::of(Case kind) {
  AccessibilityDecodingFailure failure;
  failure.kind = kind;
  return failure;
}

AccessibilityDecodingFailure AccessibilityDecodingFailure::atAction(Case kind, std::int64_t index) {
  auto failure = of(kind);
  failure.index = index;
  return failure;
}

AccessibilityDecodingFailure AccessibilityDecodingFailure::unknown(std::vector<std::string> fields) {
  auto failure = of(Case::unknownFields);
  failure.fields = std::move(fields);
  return failure;
}

AccessibilityDecodingFailure AccessibilityDecodingFailure::outOfBounds(Case kind, std::optional<std::int64_t> actual,
                                                                      std::int64_t minimum, std::int64_t maximum) {
  auto failure = of(kind);
  failure.actual = actual;
  failure.minimum = minimum;
  failure.maximum = maximum;
  return failure;
}

std::string_view ComputerAccessibilityRequestDecodingFailure::code() const {
  switch (kind) {
    case Case::invalidInterActionDelayMilliseconds: return "invalidInterActionDelayMs";
    case Case::missingWindowID: return "missingWindowId";
    case Case::invalidWindowID: return "invalidWindowId";
    default: return foundation::caseName(kind);
  }
}

foundation::Json ComputerAccessibilityRequestDecodingFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  switch (kind) {
    case Case::unknownFields: object.emplace("fields", stringArrayJSON(fields)); break;
    case Case::invalidInterActionDelayMilliseconds: object.emplace("field", "interActionDelayMs"); [[fallthrough]];
    case Case::invalidActionCount:
      if (actual) object.emplace("actual", *actual);
      object.emplace("minimum", minimum);
      object.emplace("maximum", maximum);
      break;
    case Case::invalidAction:
    case Case::invalidActionFields:
    case Case::invalidAttributeValue: object.emplace("actionIndex", index); break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
