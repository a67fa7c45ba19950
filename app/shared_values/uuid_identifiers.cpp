#include "app/shared_values/uuid_identifiers.hpp"

namespace wayfern {

foundation::Json uuidRecordToJSON(const foundation::Uuid& uuid) {
  return foundation::JsonObjectWriter().set("rawValue", uuid.text()).done();
}

foundation::Decoded<foundation::Uuid> uuidRecordFromJSON(const foundation::Json& json) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  return reader.required<foundation::Uuid>("rawValue");
}

foundation::Json toJSON(const ToolCallID& id) { return uuidRecordToJSON(id.rawValue); }

foundation::Decoded<ToolCallID> fromJSON(const foundation::Json& json, foundation::JsonTag<ToolCallID>) {
  FOUNDATION_TRY(uuid, uuidRecordFromJSON(json));
  return ToolCallID{uuid};
}

foundation::Json toJSON(const AgentRuntimeGeneration& generation) { return uuidRecordToJSON(generation.rawValue); }

foundation::Decoded<AgentRuntimeGeneration> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<AgentRuntimeGeneration>) {
  FOUNDATION_TRY(uuid, uuidRecordFromJSON(json));
  return AgentRuntimeGeneration{uuid};
}

}  // namespace wayfern
