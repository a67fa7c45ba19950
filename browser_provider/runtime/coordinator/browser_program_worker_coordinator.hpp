#pragma once
// Runs one browser program for one "run_browser" call: starts a worker process of the provider's own
// executable (through the descriptor the code-identity check verified, with a minimal environment and
// standard error on the null device), sends it the program, answers its browser calls through the call
// routing and the browser service, delivers the answers of deferred calls, holds the run to its limits
// and deadline, cleans up what the run left in the browser service and returns the program's final
// value with the screenshots it references as images.
//
// `run` blocks the caller's thread for the whole program. Frames go both ways through queues that never
// block the run, so a worker writing a large call while the answer to an earlier one is large too cannot
// deadlock the two. The deadline, and the time users spend in forms, are read from the clock given at
// creation; waits for the worker's end are bounded and end with SIGKILL.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "browser_provider/runtime/coordinator/browser_program_run_handlers.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/tool_call/browser_program_image_content.hpp"
#include "platform/sanitizer_environment.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation
namespace wayfern {
class ExecutableIdentityCheck;
}

namespace browser_provider {

struct BrowserProgramToolCallContext;
class CorvaneZurireviBrowserService;

inline constexpr std::string_view kBrowserProgramProviderSigningIdentifier = "ai.corvane.talvo.browser-program-provider";

// Where the provider's executable is and what checks it before a worker of it runs.
struct BrowserProgramWorkerLaunch {
  std::filesystem::path executable;
  std::shared_ptr<const wayfern::ExecutableIdentityCheck> identityCheck;
  // Where the executable is read and hashed; outlives the coordinator.
  foundation::BlockingExecutor* blocking = nullptr;
};

struct BrowserProgramRunResult {
  BrowserProgramJSONValue value;
  std::vector<BrowserProgramImageContent> images;  // in the order of first reference
};

struct BrowserProgramWorkerCoordinatorTiming {
  std::chrono::milliseconds runDeadline{30'000};
  std::chrono::milliseconds pollInterval{50};
  // How long the worker may take to end by itself, and after SIGTERM, before SIGKILL.
  std::chrono::milliseconds endGrace = platform::exitGraceOfThisBuild(std::chrono::milliseconds{2'000});
  // Blocks for the pause between two looks of a connection-setup watch; with a virtual clock a test moves
  // the clock instead.
  std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds interval) {
    std::this_thread::sleep_for(interval);
  };
};

class BrowserProgramWorkerCoordinator {
 public:
  BrowserProgramWorkerCoordinator(BrowserProgramWorkerLaunch launch,
                                  std::shared_ptr<CorvaneZurireviBrowserService> browserService, foundation::Clock& clock,
                                  BrowserProgramWorkerCoordinatorTiming timing = {});

  std::expected<BrowserProgramRunResult, BrowserProgramFailure> run(std::string_view code,
                                                                    const BrowserProgramToolCallContext& toolCallContext,
                                                                    const BrowserProgramRunHandlers& handlers) const;

  const std::shared_ptr<CorvaneZurireviBrowserService>& browserService() const { return browserService_; }

 private:
  BrowserProgramWorkerLaunch launch_;
  std::shared_ptr<CorvaneZurireviBrowserService> browserService_;
  foundation::Clock* clock_;
  BrowserProgramWorkerCoordinatorTiming timing_;
};

}  // namespace browser_provider
