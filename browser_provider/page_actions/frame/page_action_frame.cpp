#include "browser_provider/page_actions/frame/page_action_frame.hpp"

namespace browser_provider {

BrowserProgramFailure pageActionViolation(std::string message) {
  return BrowserProgramFailure::workerProtocolViolation(std::move(message));
}

std::expected<void, BrowserProgramFailure> requireRebuiltApproval(const BrowserProgramActionApprovalBuild &rebuilt,
                                                                  const BrowserProgramActionApprovalRequest &approved,
                                                                  std::string_view method) {
  if (!rebuilt) return std::unexpected(rebuilt.error());
  if (!(*rebuilt == approved))
    return std::unexpected(pageActionViolation(std::string(method) + " approval binding invalid"));
  return {};
}

std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure> acquireTargetConnection(
    BrowserConnectionAcquiring &connections, const BrowserPageTarget &target) {
  return connections.acquireCachedConnection(
      BrowserConnectionBrokerTarget{target.browserInstanceID, target.connectionID});
}

}  // namespace browser_provider
