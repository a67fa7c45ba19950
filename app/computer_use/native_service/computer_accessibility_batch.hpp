#pragma once
// The accessibility batch of one window: its actions run strictly in order, each alias turned back into
// the element it stands for now, with the request's pause between two actions; the batch stops at the
// first failure, telling which action failed and how many were accepted before it.
#include <cstdint>
#include <expected>
#include <variant>

#include "app/computer_use/native_service/computer_element_id_alias_failure.hpp"
#include "app/computer_use/request_model/computer_accessibility_failure.hpp"
#include "app/computer_use/request_model/computer_accessibility_request.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct ComputerAccessibilityAliasResolutionFailure {
  std::int64_t actionIndex = 0;
  std::int64_t actionsAccepted = 0;  // always actionIndex: every earlier action succeeded
  ComputerElementIDAliasFailure cause;

  // The cause's object with "actionIndex" and "actionsAccepted".
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerAccessibilityAliasResolutionFailure&, const ComputerAccessibilityAliasResolutionFailure&) = default;
};

// `alias`: an action's alias named no element; `action`: an action failed, or the batch was cancelled
// between two actions.
using ComputerAccessibilityBatchExecutionFailure = std::variant<ComputerAccessibilityAliasResolutionFailure, ComputerAccessibilityFailure>;

// What the failure shows the program.
foundation::Json accessibilityBatchFailureJSON(const ComputerAccessibilityBatchExecutionFailure& failure);

// Whether resolving an alias for this operation requires the element's stored state revision.
bool accessibilityBatchRequiresUnchangedState(ComputerAccessibilityActionOperation operation,
                                              const std::optional<std::string>& attributeName);

}  // namespace wayfern
