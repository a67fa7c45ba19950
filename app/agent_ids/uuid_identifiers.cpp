#include "app/agent_ids/uuid_identifiers.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(ToolCallID, rawValue)

FOUNDATION_JSON_RECORD_OUT_OF_LINE(AgentRuntimeGeneration, rawValue)

}  // namespace wayfern
