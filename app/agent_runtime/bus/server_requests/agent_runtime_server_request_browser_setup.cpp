// Browser connection-setup elicitations of the application's own browser program server: read and
// checked against the pending request, claimed by one setup at a time, cancelled, and cancelled by the
// bus itself as they arrive when they are not well formed, so the page never shows one.
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/server_requests/agent_runtime_server_requests.hpp"

namespace wayfern {
namespace {

using SetupFailure = AgentRuntimeBrowserConnectionSetupElicitationFailure;

constexpr auto kArrivalCancelWindow = std::chrono::seconds(10);

VadedJSONValue setupCancelResult() {
  return VadedJSONValue(VadedJSONObject{{"action", "cancel"}, {"content", nullptr}, {"_meta", nullptr}});
}

}  // namespace

AgentRuntimeServerRequests::BrowserConnectionSetupResult AgentRuntimeServerRequests::readBrowserConnectionSetup(
    const ThreadID& threadID, const VadedRequestID& requestID, std::string_view operationDigest,
    bool requireActiveTurn) const {
  binding_.requireBusStrand();
  const auto failure = [&requestID](SetupFailure::Case kind) { return std::unexpected(SetupFailure{kind, requestID}); };
  const auto* pending = find(threadID, requestID);
  if (!pending) return failure(SetupFailure::Case::requestNotPending);
  const auto& identity = pending->identity;
  const auto* scopeTurn = identity.scope.turnID();
  if (identity.method != AgentRuntimeServerRequestMethod::mcpElicitation ||
      identity.operationDigest.rawValue() != operationDigest ||
      identity.scope.kind() != AgentRuntimeServerRequestScope::Case::mcpElicitation ||
      identity.scope.threadID() != threadID || !scopeTurn) {
    return failure(SetupFailure::Case::identityMismatch);
  }
  auto turnID = AgentTurnID::initValidatingAppServerValue(scopeTurn->rawValue());
  if (!turnID) return failure(SetupFailure::Case::identityMismatch);
  if (requireActiveTurn && routes_.at(threadID).turn.activeTurnID != *turnID) {
    return failure(SetupFailure::Case::turnNoLongerActive);
  }
  const auto* delivered = std::get_if<AgentRuntimeDelivery::ServerRequest>(&pending->delivery.payload());
  if (!delivered || delivered->identity != identity) return failure(SetupFailure::Case::invalidPayload);
  return AgentRuntimeBrowserConnectionSetupElicitation::read(requestID, delivered->params, threadID, *turnID,
                                                             pending->receivedAt, clock_.continuousNow());
}

AgentRuntimeServerRequests::BrowserConnectionSetupResult AgentRuntimeServerRequests::claimBrowserConnectionSetup(
    const ThreadID& threadID, const VadedRequestID& requestID, std::string_view operationDigest,
    const foundation::Uuid& claimID, bool automatic, bool localChromeAllowsAutomatic) {
  auto elicitation = readBrowserConnectionSetup(threadID, requestID, operationDigest, true);
  if (!elicitation) return elicitation;
  auto route = routes_.route(threadID);
  auto& pending = route.pendingServerRequests.at(requestID);
  if (pending.browserConnectionSetupClaimID && pending.browserConnectionSetupClaimID != claimID) {
    return std::unexpected(SetupFailure{SetupFailure::Case::alreadyClaimed, requestID});
  }
  if (automatic) {
    // Each request gets at most one automatic connection attempt, and only where one can succeed.
    if (pending.browserConnectionSetupAutomaticAttempted ||
        (!elicitation->automaticConnectionEligible && !localChromeAllowsAutomatic)) {
      return std::unexpected(SetupFailure{SetupFailure::Case::automaticConnectionUnavailable, requestID});
    }
    pending.browserConnectionSetupAutomaticAttempted = true;
  }
  pending.browserConnectionSetupClaimID = claimID;
  routes_.commit(std::move(route));
  return elicitation;
}

void AgentRuntimeServerRequests::clearClaim(const ThreadID& threadID, const VadedRequestID& requestID,
                                            const foundation::Uuid& claimID) {
  binding_.requireBusStrand();
  if (!routes_.contains(threadID)) return;
  auto route = routes_.route(threadID);
  const auto pending = route.pendingServerRequests.find(requestID);
  if (pending == route.pendingServerRequests.end() || pending->second.browserConnectionSetupClaimID != claimID) return;
  pending->second.browserConnectionSetupClaimID.reset();
  routes_.commit(std::move(route));
}

boost::asio::awaitable<AgentRuntimeServerRequests::ReplyResult> AgentRuntimeServerRequests::cancelBrowserConnectionSetup(
    ThreadID threadID, VadedRequestID requestID, std::string operationDigest,
    AgentRuntimeBrowserConnectionSetupElicitation elicitation, AgentRuntimeBusDeadline deadline) {
  binding_.requireBusStrand();
  const auto* pending = find(threadID, requestID);
  if (!pending) co_return std::unexpected(AgentRuntimeBusFailure::serverRequestNotPending(requestID));
  const auto* scopeTurn = pending->identity.scope.turnID();
  const auto current = readBrowserConnectionSetup(threadID, requestID, operationDigest, false);
  if (pending->identity.method != AgentRuntimeServerRequestMethod::mcpElicitation ||
      pending->identity.operationDigest.rawValue() != operationDigest ||
      pending->identity.scope.kind() != AgentRuntimeServerRequestScope::Case::mcpElicitation || !scopeTurn ||
      scopeTurn->rawValue() != elicitation.turnID.rawValue() || !current || *current != elicitation) {
    co_return std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(requestID));
  }
  const auto capped = elicitation.replyDeadline ? earlierInstant(deadline, *elicitation.replyDeadline) : deadline;
  auto identity = pending->identity;
  // Named: g++ 12 destroys an aggregate temporary inside a co_await expression twice.
  std::optional<BrowserConnectionSetupReplyAuthorization> authorization(
      std::in_place, BrowserConnectionSetupReplyAuthorization::Cancel{std::move(elicitation)});
  co_return co_await reply(std::move(identity), setupCancelResult(), capped, std::move(authorization));
}

boost::asio::awaitable<bool> AgentRuntimeServerRequests::settleBrowserConnectionSetupOnArrival(ThreadID threadID,
                                                                                               VadedRequestID requestID) {
  binding_.requireBusStrand();
  const auto* pending = find(threadID, requestID);
  if (!pending || !pending->isBrowserConnectionSetupCandidate()) co_return false;
  if (readBrowserConnectionSetup(threadID, requestID, pending->identity.operationDigest.rawValue(), false)) {
    co_return false;
  }
  // A malformed setup is never shown; a failed cancel leaves it pending until the runtime resolves it.
  auto identity = pending->identity;
  (void)co_await reply(std::move(identity), setupCancelResult(), clock_.continuousNow() + kArrivalCancelWindow,
                       std::nullopt);
  co_return true;
}

}  // namespace wayfern
