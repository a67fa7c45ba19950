#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_dispatch_failure.hpp"

namespace wayfern {

std::string_view diagnosticCode(AgentRuntimeDynamicToolDispatchFailure failure) {
  return foundation::caseName(failure);
}

}  // namespace wayfern
