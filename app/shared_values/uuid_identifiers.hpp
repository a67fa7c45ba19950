#pragma once
// Identifiers made of one UUID, stored as {"rawValue": "<UUID text>"}.
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// One tool call of the agent.
struct ToolCallID {
  foundation::Uuid rawValue;
  friend bool operator==(const ToolCallID&, const ToolCallID&) = default;
};

// One launch of the agent runtime. Work stamped with a generation other than the current one is
// dropped; generations are only ever compared for equality, never ordered.
struct AgentRuntimeGeneration {
  foundation::Uuid rawValue;
  friend bool operator==(const AgentRuntimeGeneration&, const AgentRuntimeGeneration&) = default;
};

foundation::Json toJSON(const ToolCallID& id);
foundation::Decoded<ToolCallID> fromJSON(const foundation::Json& json, foundation::JsonTag<ToolCallID>);
foundation::Json toJSON(const AgentRuntimeGeneration& generation);
foundation::Decoded<AgentRuntimeGeneration> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<AgentRuntimeGeneration>);

// The stored form shared by UUID-valued records: {"rawValue": "<UUID text>"}.
foundation::Json uuidRecordToJSON(const foundation::Uuid& uuid);
foundation::Decoded<foundation::Uuid> uuidRecordFromJSON(const foundation::Json& json);

}  // namespace wayfern

template <>
struct std::hash<wayfern::ToolCallID> {
  std::size_t operator()(const wayfern::ToolCallID& id) const noexcept { return std::hash<foundation::Uuid>{}(id.rawValue); }
};
template <>
struct std::hash<wayfern::AgentRuntimeGeneration> {
  std::size_t operator()(const wayfern::AgentRuntimeGeneration& generation) const noexcept {
    return std::hash<foundation::Uuid>{}(generation.rawValue);
  }
};
