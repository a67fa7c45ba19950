#pragma once
// The forms a running program needs, each over the server's one form exchange: its request id, its
// parameters, and the reading of the answer into the kind's outcome. An answer that carries a JSON-RPC
// error, or no result, fails with the kind's response failure ("elicitation-json-rpc-error").
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"
#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// The answer the client gave to one form: its "result", or the JSON-RPC error it sent instead.
struct BrowserProgramFormAnswer {
  std::optional<BrowserProgramJSONValue> result;  // absent when the answer had an "error" or no "result"
  std::optional<std::int64_t> rpcCode;             // the error's integer "code", when there is one
  std::optional<std::string> rpcMessage;           // the error's text "message", when there is one
};

// Puts one form before the user under the JSON-RPC id `requestID` with the "elicitation/create"
// parameters `params`, and waits, without a time-out, for the answer.
using BrowserProgramFormAsking =
    std::function<std::expected<BrowserProgramFormAnswer, BrowserProgramFailure>(std::string requestID,
                                                                               BrowserProgramJSONValue params)>;

// Asked under "action-" and a fresh UUID, so each form of a program has an id of its own.
std::expected<BrowserProgramActionApprovalOutcome, BrowserProgramFailure> requestActionApproval(
    const BrowserProgramFormAsking& ask, const BrowserProgramActionApprovalRequest& request);

// Asked under "file-" and a fresh UUID; an accepted answer consumes its one-time authorization.
std::expected<BrowserProgramFileResolutionOutcome, BrowserProgramFailure> requestFileResolution(
    const BrowserProgramFormAsking& ask, const BrowserProgramFileResolutionRequest& request,
    const BrowserFileAuthorizations& authorizations);

// Asked under "browser-setup-" and the request's setup id. An answer carrying a JSON-RPC error keeps its
// integer code and its text message in the failure.
std::expected<BrowserProgramConnectionSetupOutcome, BrowserProgramFailure> requestConnectionSetup(
    const BrowserProgramFormAsking& ask, const BrowserProgramConnectionSetupRequest& request);

}  // namespace browser_provider
