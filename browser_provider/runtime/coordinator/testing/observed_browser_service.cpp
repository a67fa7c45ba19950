#include "browser_provider/runtime/coordinator/testing/observed_browser_service.hpp"

#include <algorithm>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"

namespace browser_provider::coordinator_testing {

void ObservedBrowserService::noteInvocation(const BrowserProgramInvocationContext& context) {
  if (invocationIDs.empty() || invocationIDs.back() != context.invocationID()) invocationIDs.push_back(context.invocationID());
}

std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>
ObservedBrowserService::prepareConnection(std::string_view method, const BrowserProgramJSONValue& arguments,
                                          std::string_view requestID, BrowserProgramInvocationContext& context) {
  noteInvocation(context);
  return scripted.prepareConnection(method, arguments, requestID, context);
}

std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure> ObservedBrowserService::observeSetupConnection(
    const BrowserProgramConnectionSetupRequest& request, std::string_view method,
    const BrowserProgramJSONValue& observationArguments, BrowserProgramInvocationContext& context,
    std::vector<BrowserProgramJSONValue>& observedConnections) {
  return scripted.observeSetupConnection(request, method, observationArguments, context, observedConnections);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ObservedBrowserService::resolveSourceTarget(
    BrowserProgramInvocationContext& context, bool repairGuidance, const BrowserProgramConnectionSetupRequest* setupRequest) {
  return scripted.resolveSourceTarget(context, repairGuidance, setupRequest);
}

BrowserProgramJSONValue ObservedBrowserService::connectionWaitResult(
    const BrowserProgramConnectionSetupRequest& request, const BrowserSetupConnectionNotObserved& outcome,
    const std::vector<BrowserProgramJSONValue>& observedConnections, const BrowserProgramJSONValue& resolvedSourceTarget) {
  return scripted.connectionWaitResult(request, outcome, observedConnections, resolvedSourceTarget);
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
ObservedBrowserService::makeApprovalRequest(std::string_view method, const BrowserProgramJSONValue& arguments,
                                            std::string_view requestID, BrowserProgramInvocationContext& context) {
  return scripted.makeApprovalRequest(method, arguments, requestID, context);
}

std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
ObservedBrowserService::makeFileResolutionRequest(std::string_view method, const BrowserProgramJSONValue& arguments,
                                                  std::string_view requestID, BrowserProgramInvocationContext& context) {
  return scripted.makeFileResolutionRequest(method, arguments, requestID, context);
}

std::expected<std::optional<CorvaneZurireviBrowserService::Deadline>, BrowserProgramFailure>
ObservedBrowserService::deferBrowserCall(std::string_view method, const BrowserProgramJSONValue& arguments,
                                         std::string_view requestID, BrowserProgramInvocationContext& context) {
  auto deferred = scripted.deferBrowserCall(method, arguments, requestID, context);
  if (deferred && *deferred) deferredRequestIDs.emplace_back(requestID);
  return deferred;
}

std::vector<BrowserProgramDeferredBrowserCompletion> ObservedBrowserService::takeDeferredCompletions(
    std::string_view invocationID) {
  auto ready = scripted.takeDeferredCompletions(invocationID);
  const auto isDeferred = [this](const BrowserProgramDeferredBrowserCompletion& completion) {
    return std::find(deferredRequestIDs.begin(), deferredRequestIDs.end(), completion.requestID) != deferredRequestIDs.end();
  };
  const auto firstWaiting = std::stable_partition(queuedCompletions.begin(), queuedCompletions.end(), isDeferred);
  ready.insert(ready.end(), std::make_move_iterator(queuedCompletions.begin()), std::make_move_iterator(firstWaiting));
  queuedCompletions.erase(queuedCompletions.begin(), firstWaiting);
  return ready;
}

void ObservedBrowserService::extendInvocationWaiters(std::string_view invocationID, std::chrono::duration<double> interval) {
  scripted.extendInvocationWaiters(invocationID, interval);
}

std::optional<BrowserProgramFailure> ObservedBrowserService::finishInvocation(std::string_view invocationID) {
  return scripted.finishInvocation(invocationID);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ObservedBrowserService::executeCall(
    std::string_view method, const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& context,
    const BrowserProgramActionApprovalRequest* approval, const BrowserProgramFileResolutionRequest* fileResolution,
    const std::vector<BrowserProgramResolvedUploadFile>* acceptedFiles) {
  noteInvocation(context);
  if (method != kScreenshotMethod) {
    return scripted.executeCall(method, arguments, context, approval, fileResolution, acceptedFiles);
  }
  // A 1x1 PNG's bytes do not matter here: only the reference travels.
  auto reference = context.registerScreenshot({0x89, 'P', 'N', 'G'}, 1, 1);
  if (!reference) return std::unexpected(std::move(reference.error()));
  return BrowserProgramJSONValue(*reference);
}

}  // namespace browser_provider::coordinator_testing
