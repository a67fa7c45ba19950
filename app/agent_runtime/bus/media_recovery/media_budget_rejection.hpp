#pragma once
// Whether a failed turn was refused by the model service because its media exceeded the encoded
// media budget: the turn's error message is the service's own JSON error.
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// `params` of a "turn/completed" as received. A message that is not strict JSON within the runtime
// protocol's own bounds is no such rejection.
bool isMediaBudgetRejection(const VadedJSONValue& params);

}  // namespace wayfern
