#pragma once
// Why a server request could not be given an identity. The bus answers such a request with an error
// reply and tells the runtime-scope consumers; the case name is the diagnostic code.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/shared_values/thread_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentRuntimeServerRequestIdentityFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    unsupportedMethod,
    expectedParamsObject,
    missingIdentityField,
    invalidThreadIdentifier,
    emptyIdentityField,
    digestEncodingFailed
  );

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

  static AgentRuntimeServerRequestIdentityFailure unsupportedMethod(std::string method);
  static AgentRuntimeServerRequestIdentityFailure expectedParamsObject(AgentRuntimeServerRequestMethod method);
  static AgentRuntimeServerRequestIdentityFailure missingIdentityField(AgentRuntimeServerRequestMethod method,
                                                                       std::string field);
  static AgentRuntimeServerRequestIdentityFailure invalidThreadIdentifier(AgentRuntimeServerRequestMethod method,
                                                                          ThreadIDValidationFailure failure);
  static AgentRuntimeServerRequestIdentityFailure emptyIdentityField(std::string field);
  static AgentRuntimeServerRequestIdentityFailure digestEncodingFailed();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "missingIdentityField".
  std::string_view diagnosticCode() const;
  // "missingIdentityField(method: \"item/fileChange/requestApproval\", field: \"turnId\")".
  std::string plainText() const;
  // "Wayfern.AgentRuntimeServerRequestIdentityFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const AgentRuntimeServerRequestIdentityFailure&,
                         const AgentRuntimeServerRequestIdentityFailure&) = default;

 private:
  AgentRuntimeServerRequestIdentityFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
