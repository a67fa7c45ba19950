#include "app/browser_integration/page_setup/browser_connection_setup_run.hpp"

#include <boost/asio/this_coro.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_browser_connection_setup.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

boost::asio::awaitable<bool> isTaskCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

boost::asio::awaitable<bool> passesPageCheck(const BrowserConnectionSetupPage& page) {
  const bool cancelled = co_await isTaskCancelled();
  co_return !cancelled && page.commandIsCurrent();
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> replyAsClaimHolder(
    AgentRuntimeBusBrowserConnectionSetup& bus, const BrowserConnectionSetupClaim& claim, VadedJSONValue answer,
    foundation::ContinuousClock::time_point deadline) {
  auto snapshotting = bus.threadRouteSnapshot(claim.threadID);
  const auto route = co_await std::move(snapshotting);
  const auto pending = route.pendingServerRequests.find(claim.requestID);
  if (pending == route.pendingServerRequests.end()) {
    co_return std::unexpected(AgentRuntimeBusFailure::serverRequestNotPending(claim.requestID));
  }
  const auto& identity = pending->second.identity;
  const auto* scopeTurn = identity.scope.turnID();
  if (identity.method != AgentRuntimeServerRequestMethod::mcpElicitation ||
      identity.operationDigest.rawValue() != claim.operationDigest ||
      identity.scope.kind() != AgentRuntimeServerRequestScope::Case::mcpElicitation ||
      identity.scope.threadID() != claim.threadID || !scopeTurn ||
      scopeTurn->rawValue() != claim.elicitation.turnID.rawValue()) {
    co_return std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(claim.requestID));
  }
  const auto& replyDeadline = claim.elicitation.replyDeadline;
  const auto capped = replyDeadline ? earlierSetupDeadline(*replyDeadline, deadline) : deadline;
  // Named: g++ 12 destroys an aggregate temporary inside a co_await expression twice.
  std::optional<BrowserConnectionSetupReplyAuthorization> authorization(
      std::in_place, BrowserConnectionSetupReplyAuthorization::Install{claim.elicitation, claim.claimID});
  auto replying = bus.sendServerRequestReply(identity, std::move(answer), capped, std::move(authorization));
  co_return co_await std::move(replying);
}

VadedJSONValue setupDeclineAnswer(std::string code, std::string details) {
  return VadedJSONObject{{"action", "decline"},
                         {"_meta", VadedJSONObject{{"corvane_talvo_setup_failure", std::move(code)},
                                                   {"corvane_talvo_setup_details", std::move(details)}}}};
}

VadedJSONValue resolvedResult() { return VadedJSONObject{{"resolved", true}}; }

VadedJSONValue declinedResult() { return VadedJSONObject{{"resolved", true}, {"preparationCompleted", false}}; }

}  // namespace wayfern
