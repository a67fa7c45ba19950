#pragma once
// The status object a companion browser preparation answers when it cannot prepare the source: the
// user has to decide what to do next.
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// {"status": "needsDiagnosis", "reason": <reason>, "decisionRequired": true, "details": <details>},
// "details" only when given.
VadedJSONValue companionPreparationDiagnosis(std::string_view reason, std::optional<std::string> details = std::nullopt);

}  // namespace wayfern
