#pragma once
// MacOSComputerAccessibilityBatch: attributes of one element read in one exchange with the target (a
// multiple-attribute call), each outcome kept in a slot so later lookups ask the target nothing. When
// the target offers no such call (or, within an observation, the call failed) the attributes are read
// one by one. With observation diagnostics the reads go through the attribute cache: a batch whose
// every attribute is cached costs no call.
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/ax_observed_value.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct MacOSComputerAccessibilityBatchRequest {
  std::string name;  // "AXTitle"
  ComputerAccessibilityAttribute attribute = ComputerAccessibilityAttribute::title;
  // A `failure` (-25200) outcome counts as no value at lookup.
  bool genericFailureIsAbsent = false;
  // An `illegalArgument` (-25201) outcome counts as no value at lookup.
  bool illegalArgumentIsAbsent = false;
  friend bool operator==(const MacOSComputerAccessibilityBatchRequest&,
                         const MacOSComputerAccessibilityBatchRequest&) = default;
};

struct MacOSComputerAccessibilityBatch {
  platform::AccessibilityElement element;
  MacOSComputerAccessibilityReader reader;
  std::uint32_t windowID = 0;
  // Parallel lists: slot i is the outcome of request i.
  std::vector<MacOSComputerAccessibilityBatchRequest> requests;
  std::vector<MacOSComputerAXObservedValue> slots;

  // `attribute` names the whole batch in failures of the whole call (`inspectSemantics`, `inspectChildren`).
  static InspectResult<MacOSComputerAccessibilityBatch> readValues(
      const platform::AccessibilityElement& element, ComputerAccessibilityAttribute attribute,
      std::vector<MacOSComputerAccessibilityBatchRequest> requests, const MacOSComputerAccessibilityReader& reader);

  // This batch extended by the requests whose names it does not hold yet.
  InspectResult<MacOSComputerAccessibilityBatch> load(const std::vector<MacOSComputerAccessibilityBatchRequest>& more,
                                                      ComputerAccessibilityAttribute attribute) const;
  // The value of the first request for the attribute, nothing for the no-value outcomes.
  InspectResult<std::optional<platform::AccessibilityValue>> value(ComputerAccessibilityAttribute attribute) const;
  // How the read of the attribute ended, as JSON; nothing when it needs no words.
  std::optional<foundation::Json> statusJSON(ComputerAccessibilityAttribute attribute) const;

  // Typed lookups: a value of another kind is recorded (diagnostics) or `accessibilityValueInvalid`.
  InspectResult<std::optional<bool>> boolValue(ComputerAccessibilityAttribute attribute) const;
  InspectResult<std::optional<std::string>> stringValue(ComputerAccessibilityAttribute attribute) const;
  InspectResult<std::optional<platform::AccessibilityRange>> rangeValue(ComputerAccessibilityAttribute attribute) const;
  InspectResult<bool> hasElement(ComputerAccessibilityAttribute attribute) const;
  InspectResult<std::optional<std::vector<platform::AccessibilityElement>>> elementsValue(
      ComputerAccessibilityAttribute attribute) const;
  // The text form of the value; a value without one never fails (recorded unless it is structured).
  InspectResult<std::optional<std::string>> textValue(ComputerAccessibilityAttribute attribute) const;
};

}  // namespace wayfern
