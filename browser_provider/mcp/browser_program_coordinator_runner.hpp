#pragma once
// The runner of the provider itself: every program in a worker process, through the worker coordinator.
#include "browser_provider/mcp/browser_program_runner.hpp"

namespace browser_provider {

class BrowserProgramCoordinatorRunner final : public BrowserProgramRunner {
 public:
  // The coordinator outlives the runner.
  explicit BrowserProgramCoordinatorRunner(const BrowserProgramWorkerCoordinator& coordinator)
      : coordinator_(coordinator) {}

  std::expected<BrowserProgramRunResult, BrowserProgramFailure> run(std::string_view code,
                                                                    const BrowserProgramToolCallContext& context,
                                                                    const BrowserProgramRunHandlers& handlers) override {
    return coordinator_.run(code, context, handlers);
  }

 private:
  const BrowserProgramWorkerCoordinator& coordinator_;
};

}  // namespace browser_provider
