#pragma once
// What one accessibility element offers (actions, writable attributes, page scrolls) and how the
// model is shown it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct ComputerAccessibilitySettableAttribute {
  std::string name;  // "AXValue", ...
  ComputerAccessibilityValueType valueType = ComputerAccessibilityValueType::unknown;
  std::string valueReadStatus;  // "available", "noValue", "attributeUnsupported" or "readFailed"
  std::optional<std::string> nativeType;  // only with "available"
  std::optional<std::int64_t> nativeCode;  // the read's error number, only without a value

  // {"valueReadStatus", "nativeType"?, "nativeCode"?, "adapterStatus": "notImplemented" for an
  // unsupported type, "decisionRequired": true for an unknown type}.
  foundation::Json evidenceJSONValue() const;
  friend bool operator==(const ComputerAccessibilitySettableAttribute&, const ComputerAccessibilitySettableAttribute&) = default;
};

struct ComputerAccessibilityCapabilities {
  std::vector<std::string> actions;  // native names, as read
  std::vector<ComputerAccessibilitySettableAttribute> settableAttributes;
  std::vector<ComputerAccessibilityPageScrollDirection> pageScrollDirections;

  // Adds "actions" (model names, sorted; native names that do not parse left out), "settableAttributes",
  // "attributeEvidence" and "pageScroll", each only when it has something to say.
  void insertJSON(foundation::JsonObject& object) const;
  friend bool operator==(const ComputerAccessibilityCapabilities&, const ComputerAccessibilityCapabilities&) = default;
};

}  // namespace wayfern
