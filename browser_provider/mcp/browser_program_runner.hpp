#pragma once
// What the MCP server needs of the program runtime: run one program for one tool call, with the handlers
// through which the running program reaches the MCP client (the cancellation check and the forms). The
// worker coordinator is the runtime; tests of the server alone script one.
#include <expected>
#include <string_view>

#include "browser_provider/runtime/coordinator/browser_program_run_handlers.hpp"
#include "browser_provider/runtime/coordinator/browser_program_worker_coordinator.hpp"
#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

namespace browser_provider {

class BrowserProgramRunner {
 public:
  virtual ~BrowserProgramRunner() = default;
  virtual std::expected<BrowserProgramRunResult, BrowserProgramFailure> run(
      std::string_view code, const BrowserProgramToolCallContext& context, const BrowserProgramRunHandlers& handlers) = 0;
};

}  // namespace browser_provider
