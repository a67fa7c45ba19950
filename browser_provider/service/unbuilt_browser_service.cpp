#include "browser_provider/service/unbuilt_browser_service.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/service/browser_program_deferred_browser_completion.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// No setup is ever prepared, so the setup operations below are never reached through the routing; they
// answer as a service without connections would.
std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>
UnbuiltBrowserService::prepareConnection(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                         BrowserProgramInvocationContext&) {
  return nullptr;
}

std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure> UnbuiltBrowserService::observeSetupConnection(
    const BrowserProgramConnectionSetupRequest&, std::string_view, const BrowserProgramJSONValue&,
    BrowserProgramInvocationContext&, std::vector<BrowserProgramJSONValue>& observedConnections) {
  observedConnections.clear();
  return BrowserSetupConnectionObservation::otherwise;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserService::resolveSourceTarget(
    BrowserProgramInvocationContext&, bool repairGuidance, const BrowserProgramConnectionSetupRequest*) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(
      repairGuidance ? "browser.connection.inspect" : "browser.targetPreference.get"));
}

BrowserProgramJSONValue UnbuiltBrowserService::connectionWaitResult(const BrowserProgramConnectionSetupRequest&,
                                                                    const BrowserSetupConnectionNotObserved& outcome,
                                                                    const std::vector<BrowserProgramJSONValue>&,
                                                                    const BrowserProgramJSONValue&) {
  return foundation::JsonObject{{"code", outcome.code}, {"reason", outcome.reason}};
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
UnbuiltBrowserService::makeApprovalRequest(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                           BrowserProgramInvocationContext&) {
  return std::nullopt;
}

std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
UnbuiltBrowserService::makeFileResolutionRequest(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                                 BrowserProgramInvocationContext&) {
  return std::nullopt;
}

std::expected<std::optional<UnbuiltBrowserService::Deadline>, BrowserProgramFailure>
UnbuiltBrowserService::deferBrowserCall(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                        BrowserProgramInvocationContext&) {
  return std::nullopt;
}

std::vector<BrowserProgramDeferredBrowserCompletion> UnbuiltBrowserService::takeDeferredCompletions(std::string_view) {
  return {};
}

void UnbuiltBrowserService::extendInvocationWaiters(std::string_view, std::chrono::duration<double>) {}

std::optional<BrowserProgramFailure> UnbuiltBrowserService::finishInvocation(std::string_view) { return std::nullopt; }

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserService::executeCall(
    std::string_view method, const BrowserProgramJSONValue&, BrowserProgramInvocationContext&,
    const BrowserProgramActionApprovalRequest*, const BrowserProgramFileResolutionRequest*,
    const std::vector<BrowserProgramResolvedUploadFile>*) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method)));
}

}  // namespace browser_provider
