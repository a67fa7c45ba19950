#pragma once
// For the coordinator's tests: the scripted browser service, seen from inside a run. It forwards every
// operation to `scripted` and adds what only a run can do: it remembers the run's invocation, makes the
// deferred completions a test queued ready once their call has been deferred, and keeps a screenshot
// in the invocation context for each "browser.page.screenshot", answering with its reference.
#include <string>
#include <vector>

#include "browser_provider/service/browser_program_deferred_browser_completion.hpp"
#include "browser_provider/service/browser_service_overrides.hpp"
#include "browser_provider/service/scripted/scripted_browser_service.hpp"

namespace browser_provider::coordinator_testing {

inline constexpr std::string_view kScreenshotMethod = "browser.page.screenshot";

class ObservedBrowserService final : public CorvaneZurireviBrowserService {
 public:
  ScriptedBrowserService scripted;
  // Completions handed out once their request has been deferred.
  std::vector<BrowserProgramDeferredBrowserCompletion> queuedCompletions;
  std::vector<std::string> deferredRequestIDs;
  std::vector<std::string> invocationIDs;  // each run's, in order

  CORVANE_ZURIREVI_BROWSER_SERVICE_OVERRIDES

 private:
  void noteInvocation(const BrowserProgramInvocationContext& context);
};

}  // namespace browser_provider::coordinator_testing
