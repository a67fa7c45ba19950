#pragma once
// A browser service whose answers a test writes down per method, and which notes every question it was
// asked, so the call routing, the coordinator and the MCP server run end to end without a browser. It
// stands where the real service will: in the same process, behind the same interface.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/service/browser_program_deferred_browser_completion.hpp"
#include "browser_provider/service/browser_service_overrides.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

class ScriptedBrowserService final : public CorvaneZurireviBrowserService {
 public:
  template <typename Value>
  using Answer = std::expected<Value, BrowserProgramFailure>;

  // What the service answers, by method. A method without an entry gets "nothing" from the request
  // builders and the deferral, and its execution returns {"arguments", "method"} of the call.
  struct Script {
    std::map<std::string, Answer<std::shared_ptr<const BrowserProgramConnectionSetupRequest>>, std::less<>> setups;
    std::map<std::string, Answer<BrowserProgramActionApprovalRequest>, std::less<>> approvals;
    std::map<std::string, Answer<BrowserProgramFileResolutionRequest>, std::less<>> fileResolutions;
    std::map<std::string, Answer<Deadline>, std::less<>> deferrals;
    std::map<std::string, Answer<BrowserProgramJSONValue>, std::less<>> results;
    // One answer per look, in order; once used up every look answers "not yet".
    std::deque<Answer<BrowserSetupConnectionObservation>> looks;
    std::vector<BrowserProgramJSONValue> inventory;  // what each look reports as observed
    Answer<BrowserProgramJSONValue> sourceTarget = BrowserProgramJSONValue(foundation::JsonObject{});
    std::optional<BrowserProgramFailure> cleanupFailure;  // what finishInvocation reports
  };

  // One question the service was asked.
  struct Question {
    std::string operation;  // the interface's operation name
    std::string method;     // empty for the invocation-wide operations
    std::string requestID;
    bool approvalGiven = false;        // executeCall: an approval request came with the call
    bool fileResolutionGiven = false;  // executeCall: a file-pick request came with the call
    std::size_t acceptedFileCount = 0;
    bool operator==(const Question&) const = default;
  };

  Script script;
  std::vector<Question> questions;
  // Deferred completions a test has made ready, by invocation.
  std::map<std::string, std::vector<BrowserProgramDeferredBrowserCompletion>, std::less<>> completions;
  // The intervals given to extendInvocationWaiters, in seconds.
  std::vector<double> extensions;

  // The operations asked, in order.
  std::vector<std::string> operations() const;

  CORVANE_ZURIREVI_BROWSER_SERVICE_OVERRIDES

 private:
  void note(std::string operation, std::string_view method = {}, std::string_view requestID = {});
};

}  // namespace browser_provider
