// The provider's MCP server as a program of its own for the tests of its client side: the real server on
// standard input and output, with a runner in place of the worker coordinator. A program "approve" asks
// for the approval of a navigation and returns the outcome; "loop" runs until it is cancelled; any other
// program returns its own text.
#include <chrono>
#include <cstdio>
#include <thread>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"
#include "browser_provider/mcp/browser_program_mcp_server.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace browser_provider {
namespace {

class ScriptedProgramRunner : public BrowserProgramRunner {
 public:
  std::expected<BrowserProgramRunResult, BrowserProgramFailure> run(std::string_view code,
                                                                     const BrowserProgramToolCallContext&,
                                                                     const BrowserProgramRunHandlers& handlers) override {
    if (code == "approve") return approveNavigation(handlers);
    if (code == "loop") return loopUntilCancelled(handlers);
    return BrowserProgramRunResult{foundation::Json(std::string(code)), {}};
  }

 private:
  static std::expected<BrowserProgramRunResult, BrowserProgramFailure> approveNavigation(
      const BrowserProgramRunHandlers& handlers) {
    auto request = BrowserProgramActionApprovalRequest::makeNavigate(
        approval_testing::testTarget(), "https://example.test/next", approval_testing::targetArguments(), "subcall-1");
    if (!request) return std::unexpected(request.error());
    auto outcome = handlers.requestActionApproval(*request);
    if (!outcome) return std::unexpected(outcome.error());
    const bool approved = *outcome == BrowserProgramActionApprovalOutcome::approved;
    return BrowserProgramRunResult{foundation::Json(approved ? "approved" : "not approved"), {}};
  }

  static std::expected<BrowserProgramRunResult, BrowserProgramFailure> loopUntilCancelled(
      const BrowserProgramRunHandlers& handlers) {
    while (true) {
      auto cancelled = handlers.isCancelled();
      if (!cancelled) return std::unexpected(cancelled.error());
      if (*cancelled) return std::unexpected(BrowserProgramFailure::programCancelled());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

}  // namespace
}  // namespace browser_provider

int main() {
  platform::ignoreBrokenPipeSignal();
  auto stdio = browser_provider::BrowserProgramMCPStdio::make(0, 1);
  if (!stdio) {
    std::fprintf(stderr, "%s\n", stdio.error().code().c_str());
    return 1;
  }
  browser_provider::ScriptedProgramRunner runner;
  // No file form is asked here: the records' folder only has to be somewhere.
  const browser_provider::BrowserFileAuthorizations authorizations(std::filesystem::path("/nonexistent"),
                                                                    [] { return 0.0; });
  browser_provider::BrowserProgramMCPServer server(**stdio, runner, authorizations);
  if (auto served = server.run(); !served) {
    std::fprintf(stderr, "%s\n", served.error().code().c_str());
    return 1;
  }
  return 0;
}
