#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity_failure.hpp"

#include "app/agent_runtime/infrastructure/turns/agent_turn_id_validation_failure_text.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

using IdentityFailure = AgentRuntimeServerRequestIdentityFailure;

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimeServerRequestIdentityFailure,
                                AGENT_RUNTIME_SERVER_REQUEST_IDENTITY_FAILURE_CASES);

std::string_view IdentityFailure::diagnosticCode() const {
  return foundation::caseName(kind_);
}

std::string IdentityFailure::plainText() const {
  foundation::FailureText text(diagnosticCode());
  if (const auto* received = std::get_if<ReceivedMethod>(&payload_)) text.text("method", received->method);
  if (const auto* method = std::get_if<Method>(&payload_)) text.text("method", wireName(method->method));
  if (const auto* missing = std::get_if<MissingField>(&payload_)) {
    text.text("method", wireName(missing->method)).text("field", missing->field);
  }
  if (const auto* thread = std::get_if<InvalidThread>(&payload_)) {
    text.text("method", wireName(thread->method)).raw("failure", threadIDValidationFailureText(thread->failure));
  }
  if (const auto* empty = std::get_if<EmptyField>(&payload_)) text.text("field", empty->field);
  return text.plain();
}

std::string IdentityFailure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeServerRequestIdentityFailure", plainText());
}

}  // namespace wayfern
