#pragma once
// The receipts a program gets after an accessibility batch, a pointer action or a keyboard action
// succeeded: what was delivered, what was verified, and where the model must decide.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "app/computer_use/request_model/computer_accessibility_result.hpp"
#include "app/computer_use/request_model/computer_keyboard_failure.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// The records sorted by action index (stably: scrolls, reveals, selections, writes, menu preparations);
// a revealed element shows the public id the program used for that action.
foundation::Json accessibilityResultJSON(const ComputerAccessibilityResult& result,
                                         const std::map<std::int64_t, std::string>& publicElementIDsByActionIndex);
std::pair<std::int64_t, foundation::Json> textSelectionResultJSON(const ComputerAccessibilityTextSelectionResult& selection);
foundation::Json pointerReceiptJSON(ComputerPointerResolvedDelivery delivery, std::int64_t preparationMutationsSubmitted,
                                    bool backgroundDragEffectUnverified);
foundation::Json keyboardResultJSON(const ComputerKeyboardResult& result);

}  // namespace wayfern
