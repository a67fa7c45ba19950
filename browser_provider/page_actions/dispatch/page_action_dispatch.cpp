#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"

namespace browser_provider {
namespace {

BrowserProgramFailure unavailable(std::string_view method) {
  return BrowserProgramFailure::browserMethodUnavailable(std::string(method));
}

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> PageActionDispatch::execute(
    const BrowserOwnedCall &call) {
  const PageActionEntry *entry = entries_.find(call.method);
  if (entry == nullptr) return std::unexpected(unavailable(call.method));
  return entry->execute(call);
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
PageActionDispatch::prepareApproval(std::string_view method, const BrowserProgramJSONValue &arguments,
                                    std::string_view programSubcallID, BrowserProgramInvocationContext &invocation,
                                    BrowserConnectionAcquiring &connections) {
  const PageActionEntry *entry = entries_.find(method);
  if (entry == nullptr) return std::unexpected(unavailable(method));
  if (!entry->prepareApproval) return std::nullopt;
  return entry->prepareApproval(PageActionApprovalCall{method, arguments, programSubcallID, invocation, connections});
}

std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
PageActionDispatch::prepareFileResolution(std::string_view method, const BrowserProgramJSONValue &arguments,
                                          std::string_view programSubcallID,
                                          BrowserProgramInvocationContext &invocation,
                                          BrowserConnectionAcquiring &connections) {
  const PageActionEntry *entry = entries_.find(method);
  if (entry == nullptr) return std::unexpected(unavailable(method));
  if (!entry->prepareFileResolution) return std::nullopt;
  return entry->prepareFileResolution(
      PageActionApprovalCall{method, arguments, programSubcallID, invocation, connections});
}

void PageActionDispatch::keepListedTargets(const std::vector<BrowserConnectionBrokerTarget> &listed) {
  for (const auto &state : entries_.targetStates()) state->keepListedTargets(listed);
}

void PageActionDispatch::invocationEnded(std::string_view invocationID) {
  for (const auto &state : entries_.targetStates()) state->invocationEnded(invocationID);
}

void PageActionDispatch::forgetClosedTab(const BrowserPageTarget &target) {
  for (const auto &state : entries_.targetStates()) state->forgetClosedTab(target);
}

void PageActionDispatch::tearDown() {
  for (const auto &state : entries_.targetStates()) state->tearDown();
}

}  // namespace browser_provider
