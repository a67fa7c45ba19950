#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_mcp_elicitation_url_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string_view AgentRuntimeMcpElicitationURLFailure::diagnosticCode() const {
  return foundation::caseName(kind);
}

std::string AgentRuntimeMcpElicitationURLFailure::plainText() const {
  return foundation::FailureText(diagnosticCode()).raw("", requestID.qualifiedText()).plain();
}

std::string AgentRuntimeMcpElicitationURLFailure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeMcpElicitationURLFailure", plainText());
}

}  // namespace wayfern
