#pragma once
// Why a server request could not be given an identity. The bus answers such a request with an error
// reply and tells the runtime-scope consumers; the case name is the diagnostic code.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_SERVER_REQUEST_IDENTITY_FAILURE_CASES                                                 \
  ((unsupportedMethod, ReceivedMethod, ((std::string, method))))                                            \
  ((expectedParamsObject, Method, ((AgentRuntimeServerRequestMethod, method))))                             \
  ((missingIdentityField, MissingField, ((AgentRuntimeServerRequestMethod, method))((std::string, field)))) \
  ((invalidThreadIdentifier, InvalidThread,                                                                 \
    ((AgentRuntimeServerRequestMethod, method))((ThreadIDValidationFailure, failure))))                     \
  ((emptyIdentityField, EmptyField, ((std::string, field))))                                                \
  ((digestEncodingFailed))

class AgentRuntimeServerRequestIdentityFailure {
 public:
  // unsupportedMethod: the method text as received.
  struct ReceivedMethod {
    std::string method;
    friend bool operator==(const ReceivedMethod&, const ReceivedMethod&) = default;
  };
  // expectedParamsObject.
  struct Method {
    AgentRuntimeServerRequestMethod method;
    friend bool operator==(const Method&, const Method&) = default;
  };
  // missingIdentityField: the member is absent or not a string.
  struct MissingField {
    AgentRuntimeServerRequestMethod method;
    std::string field;
    friend bool operator==(const MissingField&, const MissingField&) = default;
  };
  struct InvalidThread {
    AgentRuntimeServerRequestMethod method;
    ThreadIDValidationFailure failure;
    friend bool operator==(const InvalidThread&, const InvalidThread&) = default;
  };
  // emptyIdentityField: the member name.
  struct EmptyField {
    std::string field;
    friend bool operator==(const EmptyField&, const EmptyField&) = default;
  };
  using Payload = std::variant<std::monostate, ReceivedMethod, Method, MissingField, InvalidThread, EmptyField>;
  FOUNDATION_FAILURE_CASES(AgentRuntimeServerRequestIdentityFailure,
                           AGENT_RUNTIME_SERVER_REQUEST_IDENTITY_FAILURE_CASES);

  // The case name, e.g. "missingIdentityField".
  std::string_view diagnosticCode() const;
  // "missingIdentityField(method: \"item/fileChange/requestApproval\", field: \"turnId\")".
  std::string plainText() const;
  // "Wayfern.AgentRuntimeServerRequestIdentityFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
