#pragma once
// The browser service as the worker coordinator and its call routing use it: the requests a call needs the
// user for (approval, file choice), deferred waits, execution, and the clean-up of an invocation. One
// instance serves the whole process and is called only from the coordinator's thread. The provider runs
// ConnectedBrowserService (core/); tests script one (ScriptedBrowserService), and UnbuiltBrowserService
// answers for a provider without any browser subsystem.
//
// Every operation that can fail returns a BrowserProgramFailure, which the routing answers to the program;
// anything else that goes wrong is thrown and ends the run.
#include <chrono>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "browser_provider/targeting/browser_connection_preparation.hpp"

namespace browser_provider {

struct BrowserProgramActionApprovalRequest;
struct BrowserProgramFileResolutionRequest;
struct BrowserProgramResolvedUploadFile;
struct BrowserProgramDeferredBrowserCompletion;

class CorvaneZurireviBrowserService : public BrowserConnectionPreparing {
 public:
  // Deferred waits end on the monotonic clock the coordinator's deadline runs on.
  using Deadline = std::chrono::steady_clock::time_point;

  // An approval request for each page-changing method, nothing for the others.
  virtual std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
  makeApprovalRequest(std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,
                      BrowserProgramInvocationContext& context) = 0;

  // A file-pick request for "browser.fileChooser.setFiles" once its chooser is validated, nothing otherwise.
  virtual std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
  makeFileResolutionRequest(std::string_view method, const BrowserProgramJSONValue& arguments,
                            std::string_view requestID, BrowserProgramInvocationContext& context) = 0;

  // For the wait methods, registers a waiter of the invocation under `requestID` and returns its deadline;
  // nothing (and nothing registered) for every other method.
  virtual std::expected<std::optional<Deadline>, BrowserProgramFailure> deferBrowserCall(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,
      BrowserProgramInvocationContext& context) = 0;

  // The waiters of the invocation that completed (or failed) since the last call; they are removed.
  virtual std::vector<BrowserProgramDeferredBrowserCompletion> takeDeferredCompletions(
      std::string_view invocationID) = 0;

  // Moves every unfinished waiter of the invocation later by `interval`; nothing unless it is positive
  // and finite (time the user spent in a form).
  virtual void extendInvocationWaiters(std::string_view invocationID, std::chrono::duration<double> interval) = 0;

  // Removes and cleans up every waiter of the invocation; the failure of a clean-up that failed.
  virtual std::optional<BrowserProgramFailure> finishInvocation(std::string_view invocationID) = 0;

  // Executes the call. `approval`, `fileResolution` and `acceptedFiles` are what the routing obtained for
  // it (each null when there was none).
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeCall(
      std::string_view method, const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& context,
      const BrowserProgramActionApprovalRequest* approval, const BrowserProgramFileResolutionRequest* fileResolution,
      const std::vector<BrowserProgramResolvedUploadFile>* acceptedFiles) = 0;
};

}  // namespace browser_provider
