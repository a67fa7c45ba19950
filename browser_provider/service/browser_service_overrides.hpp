#pragma once
// The declarations of every operation of CorvaneZurireviBrowserService, for the classes that implement it
// (in their public part), so the list is written once beside the interface.
#include "browser_provider/service/browser_service.hpp"

#define CORVANE_ZURIREVI_BROWSER_SERVICE_OVERRIDES                                                                  \
  std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>                \
  prepareConnection(std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID, \
                    BrowserProgramInvocationContext& context) override;                                            \
  std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure> observeSetupConnection(                  \
      const BrowserProgramConnectionSetupRequest& request, std::string_view method,                                \
      const BrowserProgramJSONValue& observationArguments, BrowserProgramInvocationContext& context,               \
      std::vector<BrowserProgramJSONValue>& observedConnections) override;                                          \
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> resolveSourceTarget(                               \
      BrowserProgramInvocationContext& context, bool repairGuidance,                                               \
      const BrowserProgramConnectionSetupRequest* setupRequest) override;                                          \
  BrowserProgramJSONValue connectionWaitResult(const BrowserProgramConnectionSetupRequest& request,                \
                                               const BrowserSetupConnectionNotObserved& outcome,                   \
                                               const std::vector<BrowserProgramJSONValue>& observedConnections,    \
                                               const BrowserProgramJSONValue& resolvedSourceTarget) override;      \
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> makeApprovalRequest(    \
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,               \
      BrowserProgramInvocationContext& context) override;                                                          \
  std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>                         \
  makeFileResolutionRequest(std::string_view method, const BrowserProgramJSONValue& arguments,                     \
                            std::string_view requestID, BrowserProgramInvocationContext& context) override;        \
  std::expected<std::optional<Deadline>, BrowserProgramFailure> deferBrowserCall(                                  \
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,               \
      BrowserProgramInvocationContext& context) override;                                                          \
  std::vector<BrowserProgramDeferredBrowserCompletion> takeDeferredCompletions(std::string_view invocationID)     \
      override;                                                                                                    \
  void extendInvocationWaiters(std::string_view invocationID, std::chrono::duration<double> interval) override;    \
  std::optional<BrowserProgramFailure> finishInvocation(std::string_view invocationID) override;                   \
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeCall(                                       \
      std::string_view method, const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& context, \
      const BrowserProgramActionApprovalRequest* approval, const BrowserProgramFileResolutionRequest* fileResolution, \
      const std::vector<BrowserProgramResolvedUploadFile>* acceptedFiles) override;
