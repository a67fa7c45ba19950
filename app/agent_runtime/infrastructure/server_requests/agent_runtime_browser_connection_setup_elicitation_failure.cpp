#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string_view AgentRuntimeBrowserConnectionSetupElicitationFailure::diagnosticCode() const {
  return foundation::caseName(kind);
}

std::string AgentRuntimeBrowserConnectionSetupElicitationFailure::plainText() const {
  return foundation::FailureText(diagnosticCode()).raw("", requestID.qualifiedText()).plain();
}

std::string AgentRuntimeBrowserConnectionSetupElicitationFailure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeBrowserConnectionSetupElicitationFailure", plainText());
}

}  // namespace wayfern
