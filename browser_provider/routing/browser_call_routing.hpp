#pragma once
// One "worker:browserCall" of a running program: the interactions the call needs (connection setup,
// approval, file choice), then deferral or execution by the browser service, and the
// "worker:browserResult" answer. Browser failures of the call are answered to the program, which may
// catch them; declined or cancelled interactions and failed setups end the run. Time the user spends in a
// form moves the run's deadline later, and a deferred wait moves it to at least the wait's own end.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "browser_provider/service/browser_service.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace foundation {
class Clock;
}

namespace browser_provider {

struct BrowserProgramActionApprovalRequest;
enum class BrowserProgramActionApprovalOutcome;
struct BrowserProgramFileResolutionOutcome;

template <typename Value>
using BrowserCallStep = std::expected<Value, BrowserProgramFailure>;

// What a run lends the routing of each of its browser calls. A handler's failure ends the run.
struct BrowserCallRun {
  CorvaneZurireviBrowserService& service;
  BrowserProgramInvocationContext& context;
  const foundation::Clock& clock;
  // The run's deadline, moved later here.
  std::chrono::steady_clock::time_point& deadline;
  // The run's handlers (the coordinator's): whether the call was cancelled, and the two forms.
  std::function<BrowserCallStep<bool>()> isCancelled;
  std::function<BrowserCallStep<BrowserProgramActionApprovalOutcome>(const BrowserProgramActionApprovalRequest&)>
      requestActionApproval;
  std::function<BrowserCallStep<BrowserProgramFileResolutionOutcome>(const BrowserProgramFileResolutionRequest&)>
      requestFileResolution;
  // The connection-setup interaction of the run: nothing when the call proceeds, the outcome when the
  // connection was not observed; `observedConnections` holds the last looks' inventory.
  std::function<BrowserCallStep<std::optional<BrowserSetupConnectionNotObserved>>(
      const BrowserProgramConnectionSetupRequest&, std::string_view method, const BrowserProgramJSONValue& arguments,
      std::vector<BrowserProgramJSONValue>& observedConnections)>
      prepareConnectionWithUserInteraction;
  // Queues one answer for the worker; fails with the frame writer's failure.
  std::function<BrowserCallStep<void>(const BrowserProgramJSONValue& answer)> answerWorker;
};

// Fails only with a failure that ends the run; every failure meant for the program is answered.
BrowserCallStep<void> executeBrowserCall(const BrowserProgramJSONValue& envelope, BrowserCallRun& run);

// {"evidence", "failure", "kind": "worker:browserResult", "requestId", "succeeded": false}.
BrowserProgramJSONValue browserCallFailureAnswer(const BrowserProgramFailure& failure, std::string_view requestID);
// {"kind": "worker:browserResult", "requestId", "result", "succeeded": true}.
BrowserProgramJSONValue browserCallSuccessAnswer(std::string_view requestID, BrowserProgramJSONValue result);

}  // namespace browser_provider
