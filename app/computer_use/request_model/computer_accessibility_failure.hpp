#pragma once
// Why an accessibility action batch stopped, and the object the model gets for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_inspect_failure.hpp"
#include "app/computer_use/request_model/computer_text_focus_failure.hpp"
#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerAccessibilityFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, activationFocusFailed, textFocusFailed, textSelectionNotUnique, cancelled,
                               unresolvedElementID, prerequisite, elementChanged, operationUnavailable,
                               valueTypeMismatch, operationFailed, movementUnverified, revealUnverified,
                               postActionObservationFailed);

  ComputerAccessibilityFailure(Case failureCase, std::int64_t index, std::int64_t performedOrAccepted)
      : kind(failureCase), failedIndex(index), actionsAccepted(performedOrAccepted) {}

  Case kind;
  std::int64_t failedIndex;
  std::int64_t actionsAccepted;  // the case's performed or accepted count
  std::uint32_t windowID = 0;
  std::string elementID;
  bool actionAttempted = false;                       // activationFocusFailed
  foundation::Json cause;                             // activationFocusFailed: the evidence unchanged
  std::optional<ComputerTextFocusFailure> textFocus;  // textFocusFailed
  std::int64_t minimumMatchCount = 0;                 // textSelectionNotUnique
  std::optional<ComputerInspectFailure> inspection;   // prerequisite, postActionObservationFailed
  std::string operation;                              // operationUnavailable, operationFailed
  std::string attribute;                              // valueTypeMismatch
  ComputerAccessibilityValueType expected = ComputerAccessibilityValueType::unknown;
  ComputerAccessibilityValueType actual = ComputerAccessibilityValueType::unknown;
  AccessibilityFailureCode code = AccessibilityFailureCode::Case::failure;  // operationFailed
  ComputerAccessibilityScrollMethod method = ComputerAccessibilityScrollMethod::value;  // movementUnverified
  std::optional<ComputerWindowLocalBounds> bounds;    // revealUnverified

  std::string_view errorCode() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerAccessibilityFailure&, const ComputerAccessibilityFailure&) = default;
};

}  // namespace wayfern
