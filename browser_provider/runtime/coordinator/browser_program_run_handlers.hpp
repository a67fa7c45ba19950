#pragma once
// What the MCP server gives one run: whether the call was cancelled, and the three questions put to the
// user through forms. Each may fail; a failure ends the run with it. The requests and outcomes belong to
// the forms' owners; here they are only passed through.
#include <expected>
#include <functional>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

struct BrowserProgramRunHandlers {
  // True once the client cancelled the call or went away.
  std::function<std::expected<bool, BrowserProgramFailure>()> isCancelled;
  std::function<std::expected<BrowserProgramConnectionSetupOutcome, BrowserProgramFailure>(
      const BrowserProgramConnectionSetupRequest&)>
      requestConnectionSetup;
  std::function<std::expected<BrowserProgramActionApprovalOutcome, BrowserProgramFailure>(
      const BrowserProgramActionApprovalRequest&)>
      requestActionApproval;
  std::function<std::expected<BrowserProgramFileResolutionOutcome, BrowserProgramFailure>(
      const BrowserProgramFileResolutionRequest&)>
      requestFileResolution;
};

}  // namespace browser_provider
