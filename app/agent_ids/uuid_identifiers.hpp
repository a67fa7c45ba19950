#pragma once
// Identifiers made of one UUID, stored as {"rawValue": "<UUID text>"}.
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

// One tool call of the agent.
struct ToolCallID : foundation::TypedID<ToolCallID, foundation::Uuid> {};

// One launch of the agent runtime. Work stamped with a generation other than the current one is
// dropped; generations are only ever compared for equality, never ordered.
struct AgentRuntimeGeneration : foundation::TypedID<AgentRuntimeGeneration, foundation::Uuid> {};

foundation::Json toJSON(const ToolCallID& id);
foundation::Decoded<ToolCallID> fromJSON(const foundation::Json& json, foundation::JsonTag<ToolCallID>);
foundation::Json toJSON(const AgentRuntimeGeneration& generation);
foundation::Decoded<AgentRuntimeGeneration> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<AgentRuntimeGeneration>);

}  // namespace wayfern
