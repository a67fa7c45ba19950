#pragma once
// One operation of an accessibility batch on an element the executor has resolved, identified and read
// the facts of, with the collaborators that prepare and scroll it. Every operation answers its result or
// the batch failure that stops it; failures carry the operation's index and the count performed before.
#include <cstdint>
#include <string>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"
#include "app/computer_use/request_model/computer_accessibility_failure.hpp"
#include "app/computer_use/request_model/computer_accessibility_request.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"
#include "app/computer_use/text_preparation/text_range_reveal.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {

struct MacOSComputerAccessibilityCollaborators {
  const MacOSComputerPageScrolling& pageScrolling;
  const MacOSComputerTextFieldFocusPreparer& focusPreparer;
  const MacOSComputerTextRangeRevealer& textReveal;
  const MacOSComputerWindowResolver& windowResolver;
};

struct MacOSComputerAccessibilityOperation {
  const ComputerAccessibilityAction& action;
  // Owned: the executor makes the text when it builds the operation, and readers use it after that.
  std::string elementID;
  const platform::AccessibilityElement& element;
  const MacOSComputerElementFacts& facts;
  const MacOSComputerAccessibilityReader& reader;
  const AccessibilityOwnProcess& own;
  std::int64_t actionIndex = 0;
  std::int64_t performed = 0;

  // A failure of this operation that names the window and the element.
  ComputerAccessibilityFailure failure(ComputerAccessibilityFailure::Case kind) const;
  ComputerAccessibilityFailure unavailable(std::string operation) const;
  ComputerAccessibilityFailure unavailable() const { return unavailable(operationDescription(action)); }
  ComputerAccessibilityFailure prerequisite(ComputerInspectFailure inspection) const;
  // The write was accepted, what followed could not be observed.
  ComputerAccessibilityFailure observationFailed(ComputerInspectFailure inspection) const;
  ComputerAccessibilityFailure operationFailed(std::string operation, std::int32_t status) const;

  // The operation text of `operationUnavailable`: the action's model name, "scrollByPage:" and the
  // direction, the attribute name, or the operation's name, the first the action has.
  static std::string operationDescription(const ComputerAccessibilityAction& action);
};

template <typename T>
using AccessibilityOperationResult = std::expected<T, ComputerAccessibilityFailure>;

}  // namespace wayfern
