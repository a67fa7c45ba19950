#include "browser_provider/page_operations/owner/page_operations_owner.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_operations/history_moves/history_move.hpp"
#include "browser_provider/page_operations/history_moves/history_transition_read.hpp"
#include "browser_provider/page_operations/navigation/page_navigation.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

Failure unavailable(std::string_view method) { return Failure::browserMethodUnavailable(std::string(method)); }

}  // namespace

std::expected<BrowserProgramJSONValue, Failure> PageOperationsOwner::execute(const BrowserOwnedCall& call) {
  const bool navigate = call.method == "browser.page.navigate";
  const bool forward = call.method == "browser.page.forward";
  if (!navigate && !forward && call.method != "browser.page.back") return std::unexpected(unavailable(call.method));
  // The service hands these calls over only approved, matched and with the target's connection.
  if (call.approvedAction == nullptr || call.invocation == nullptr || call.connection == nullptr) {
    return std::unexpected(Failure::workerProtocolViolation(std::string(call.method) + " handed over unapproved"));
  }
  BrokerPageSessionConnection pages(call.connections.brokerClient(), *call.connection);
  if (navigate) {
    auto request = decodeNavigateArguments(call.arguments);
    if (!request) return std::unexpected(std::move(request.error()));
    return navigatePage(pages, *clock_, *request, *call.approvedAction, *call.invocation);
  }
  auto target = decodeHistoryMoveArguments(call.arguments, forward);
  if (!target) return std::unexpected(std::move(target.error()));
  return moveInHistory(pages, *clock_, *target, forward, *call.approvedAction, *call.invocation);
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> PageOperationsOwner::prepareApproval(
    std::string_view method, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&,
    BrowserConnectionAcquiring&) {
  return std::unexpected(unavailable(method));
}

std::expected<BrowserPageHistoryTransition, Failure> PageOperationsOwner::readPageHistoryTransition(
    const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection, const BrowserPageTarget& target,
    bool forward) {
  if (broker_ == nullptr || connection == nullptr) {
    return std::unexpected(unavailable(forward ? "browser.page.forward" : "browser.page.back"));
  }
  BrokerPageSessionConnection pages(*broker_, *connection);
  return prepareHistoryTransition(pages, *clock_, target, forward);
}

}  // namespace browser_provider
