#pragma once
// A simulated target element, the facts read of it before the operation, and the operation's context:
// the batch's fourth operation, three performed before it.
#include <optional>
#include <string>

#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/accessibility_reader/reader_fixture.hpp"

namespace wayfern {

class ActionsFixture : public ReaderFixture {
 protected:
  static constexpr std::int64_t kIndex = 3;
  using Operation = ComputerAccessibilityActionOperation;
  using AttributeValue = ComputerAccessibilityAttributeValue;
  using Type = ComputerAccessibilityValueType;

  static ComputerAccessibilityAction action(Operation kind) {
    return ComputerAccessibilityAction(ComputerAccessibilityActionTarget{ComputerAccessibilityActionTarget::Alias{"e1"}},
                                       kind);
  }
  // Declares the attribute settable in the facts and on the target.
  void declareSettable(std::string name, Type type) {
    facts.settableAttributes.push_back({name, type, "available", std::nullopt, std::nullopt});
    accessibility.setSettable(target, name, true);
  }
  MacOSComputerAccessibilityOperation operation(const ComputerAccessibilityAction& performed) const {
    return {performed, "e1", target, facts, reader, own, kIndex, kIndex};
  }
  template <typename T>
  static std::string failureJSON(const AccessibilityOperationResult<T>& result) {
    if (result) return "succeeded";
    return foundation::writeJson(result.error().jsonValue()).value_or("?");
  }

  AccessibilityOwnProcess own;
  MacOSComputerAccessibilityReader reader = plainReader();
  Element target = element("AXTextField");
  MacOSComputerElementFacts facts;
};

}  // namespace wayfern
