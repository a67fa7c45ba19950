#pragma once
// Why a text element did not receive keyboard focus before an accessibility action.
#include <optional>

#include "app/computer_use/request_model/computer_inspect_failure.hpp"
#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerTextFocusFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, observation, accessibility, pointer, notConfirmed);
  Case kind = Case::notConfirmed;
  std::optional<ComputerInspectFailure> observation;                // observation
  AccessibilityFailureCode accessibilityCode = AccessibilityFailureCode::Case::failure;  // accessibility
  std::optional<foundation::Json> pointerFailure;  // pointer: the pointer failure's own object

  static ComputerTextFocusFailure of(Case kind);
  static ComputerTextFocusFailure observationFailed(ComputerInspectFailure inspection);
  static ComputerTextFocusFailure accessibilityFailed(std::int32_t status);

  // observation and pointer give their failure's own object; accessibility {"error": "focusAttributeFailed",
  // "code", "rawCode"?}; notConfirmed {"error": "textFocusNotConfirmed"}.
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerTextFocusFailure&, const ComputerTextFocusFailure&) = default;
};

}  // namespace wayfern
