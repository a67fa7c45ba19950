#include "app/agent_runtime/process/model_catalog/vaded_corvane_truncation_policy.hpp"

#include "foundation/json/json_coding.hpp"

namespace wayfern {

foundation::Json toJSON(const VadedCorvaneTruncationPolicy& policy) {
  return foundation::JsonObjectWriter().set("mode", policy.mode).set("limit", policy.limit).done();
}

}  // namespace wayfern
