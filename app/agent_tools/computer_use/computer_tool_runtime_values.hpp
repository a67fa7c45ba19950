#pragma once
// The computer-use engines' call, answers and failures and the runtime's dynamic-tool forms of them.
// The one place where the two meet: the engines never name the runtime's types.
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_dispatch_failure.hpp"
#include "app/computer_use/program_host/computer_program_tool_call.hpp"
#include "app/computer_use/tool_values/computer_tool_outcome.hpp"

namespace wayfern {

ComputerProgramToolCall computerProgramToolCall(AgentRuntimeDynamicToolCall call);

AgentRuntimeDynamicToolOutputContentItem runtimeContentItem(const ComputerToolContentItem& item);
AgentRuntimeDynamicToolResponse runtimeResponse(const ComputerToolAnswer& answer);
AgentRuntimeDynamicToolDispatchFailure runtimeDispatchFailure(ComputerToolDispatchFailure failure);
AgentRuntimeDynamicToolOutcome runtimeOutcome(const ComputerToolOutcome& outcome);

}  // namespace wayfern
