#pragma once
// The forms a running program needs, each over the server's one form exchange: its request id, its
// parameters, and the reading of the answer into the kind's outcome. An answer that carries a JSON-RPC
// error, or no result, fails with the kind's response failure ("elicitation-json-rpc-error").
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/mcp/browser_program_runner.hpp"

namespace browser_provider {

// Asked under "action-" and a fresh UUID, so each form of a program has an id of its own.
std::expected<BrowserProgramActionApprovalOutcome, BrowserProgramFailure> requestActionApproval(
    const BrowserProgramRunHooks& hooks, const BrowserProgramActionApprovalRequest& request);

// Asked under "file-" and a fresh UUID; an accepted answer consumes its one-time authorization.
std::expected<BrowserProgramFileResolutionOutcome, BrowserProgramFailure> requestFileResolution(
    const BrowserProgramRunHooks& hooks, const BrowserProgramFileResolutionRequest& request,
    const BrowserFileAuthorizations& authorizations);

}  // namespace browser_provider
