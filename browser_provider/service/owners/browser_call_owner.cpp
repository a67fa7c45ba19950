#include "browser_provider/service/owners/browser_call_owner.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"

namespace browser_provider {

std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
BrowserCallOwner::prepareFileResolution(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                        BrowserProgramInvocationContext&, BrowserConnectionAcquiring&) {
  return std::nullopt;
}

std::expected<void, BrowserProgramFailure> BrowserCallOwner::guardCall(std::string_view,
                                                                       const BrowserProgramJSONValue&) {
  return {};
}

void BrowserCallOwner::keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>&) {}

void BrowserCallOwner::invocationEnded(std::string_view) {}

void BrowserCallOwner::forgetClosedTab(const BrowserPageTarget&) {}

void BrowserCallOwner::tearDown() {}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserCallOwner::execute(
    const BrowserOwnedCall& call) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(call.method)));
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
UnbuiltBrowserCallOwner::prepareApproval(std::string_view method, const BrowserProgramJSONValue&, std::string_view,
                                         BrowserProgramInvocationContext&, BrowserConnectionAcquiring&) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method)));
}

std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
UnbuiltBrowserCallOwner::prepareFileResolution(std::string_view method, const BrowserProgramJSONValue&,
                                               std::string_view, BrowserProgramInvocationContext&,
                                               BrowserConnectionAcquiring&) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method)));
}

}  // namespace browser_provider
