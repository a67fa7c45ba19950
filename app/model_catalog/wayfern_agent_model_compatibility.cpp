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

foundation::Json toJSON(const WayfernAgentModelCompatibility& compatibility) {
  return foundation::JsonObjectWriter()
      .set("status", compatibility.status)
      .setIfPresent("reason", compatibility.reason)
      .done();
}

foundation::Decoded<WayfernAgentModelCompatibility> fromJSON(const foundation::Json& json,
                                                             foundation::JsonTag<WayfernAgentModelCompatibility>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(status, reader.required<WayfernAgentModelCompatibilityStatus>("status"));
  FOUNDATION_TRY(reason, reader.optional<WayfernAgentModelIncompatibilityReason>("reason"));
  return WayfernAgentModelCompatibility{status, reason};
}

}  // namespace wayfern
