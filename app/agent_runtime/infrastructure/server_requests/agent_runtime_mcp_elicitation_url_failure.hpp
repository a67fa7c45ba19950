#pragma once
// Why a consumer's request to open the URL of a URL-mode MCP elicitation was refused; every case
// names the server request concerned.
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct AgentRuntimeMcpElicitationURLFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, requestNotPending, identityMismatch, invalidPayload);

  Case kind;
  VadedRequestID requestID;

  std::string_view diagnosticCode() const;
  std::string plainText() const;
  std::string qualifiedText() const;

  friend bool operator==(const AgentRuntimeMcpElicitationURLFailure&,
                         const AgentRuntimeMcpElicitationURLFailure&) = default;
};

}  // namespace wayfern
