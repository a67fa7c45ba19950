#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_dispatch_failure.hpp"

#include <cstdlib>

namespace wayfern {

std::string_view diagnosticCode(AgentRuntimeDynamicToolDispatchFailure failure) {
  switch (failure) {
    case AgentRuntimeDynamicToolDispatchFailure::unavailable: return "unavailable";
    case AgentRuntimeDynamicToolDispatchFailure::internalFailure: return "internalFailure";
  }
  std::abort();
}

}  // namespace wayfern
