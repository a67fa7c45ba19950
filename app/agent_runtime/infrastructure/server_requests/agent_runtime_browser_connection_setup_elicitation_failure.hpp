#pragma once
// Why a browser connection-setup elicitation could not be read, claimed or answered. Every case
// names the server request concerned.
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct AgentRuntimeBrowserConnectionSetupElicitationFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    requestNotPending,
    identityMismatch,
    invalidPayload,
    turnNoLongerActive,
    replyDeadlineExceeded,
    alreadyClaimed,
    automaticConnectionUnavailable
  );

  Case kind;
  VadedRequestID requestID;

  // The case name, e.g. "replyDeadlineExceeded".
  std::string_view diagnosticCode() const;
  // "invalidPayload(Wayfern.VadedRequestID.integer(7))".
  std::string plainText() const;
  std::string qualifiedText() const;

  friend bool operator==(const AgentRuntimeBrowserConnectionSetupElicitationFailure&,
                         const AgentRuntimeBrowserConnectionSetupElicitationFailure&) = default;
};

}  // namespace wayfern
