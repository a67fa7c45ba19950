#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation_failure.hpp"

#include <cstdlib>

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string_view AgentRuntimeBrowserConnectionSetupElicitationFailure::diagnosticCode() const {
  switch (kind) {
    case Case::requestNotPending: return "requestNotPending";
    case Case::identityMismatch: return "identityMismatch";
    case Case::invalidPayload: return "invalidPayload";
    case Case::turnNoLongerActive: return "turnNoLongerActive";
    case Case::replyDeadlineExceeded: return "replyDeadlineExceeded";
    case Case::alreadyClaimed: return "alreadyClaimed";
    case Case::automaticConnectionUnavailable: return "automaticConnectionUnavailable";
  }
  std::abort();
}

std::string AgentRuntimeBrowserConnectionSetupElicitationFailure::plainText() const {
  return foundation::FailureText(diagnosticCode()).raw("", requestID.qualifiedText()).plain();
}

std::string AgentRuntimeBrowserConnectionSetupElicitationFailure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeBrowserConnectionSetupElicitationFailure", plainText());
}

}  // namespace wayfern
