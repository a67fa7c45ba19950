#include "app/model_catalog/wayfern_agent_model_compatibility.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {

foundation::Json toJSON(WayfernAgentModelCompatibilityStatus status) {
  return foundation::Json(foundation::caseName(status));
}

foundation::Decoded<WayfernAgentModelCompatibilityStatus> fromJSON(
    const foundation::Json& json, foundation::JsonTag<WayfernAgentModelCompatibilityStatus>) {
  return foundation::decodeStringEnum<WayfernAgentModelCompatibilityStatus>(json,
                                                                            "WayfernAgentModelCompatibilityStatus");
}

foundation::Json toJSON(WayfernAgentModelIncompatibilityReason reason) {
  return foundation::Json(foundation::caseName(reason));
}

foundation::Decoded<WayfernAgentModelIncompatibilityReason> fromJSON(
    const foundation::Json& json, foundation::JsonTag<WayfernAgentModelIncompatibilityReason>) {
  return foundation::decodeStringEnum<WayfernAgentModelIncompatibilityReason>(
      json, "WayfernAgentModelIncompatibilityReason");
}

}  // namespace wayfern
