// Browser connection-setup elicitations of the application's own browser program server: read and
// checked against the pending request, claimed by one setup at a time, cancelled, and cancelled by the
// bus itself as they arrive when they are not well formed, so the page never shows one.
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {
namespace {

using SetupFailure = AgentRuntimeBrowserConnectionSetupElicitationFailure;

constexpr auto kArrivalCancelWindow = std::chrono::seconds(10);

VadedJSONValue setupCancelResult() {
  return VadedJSONValue(VadedJSONObject{{"action", "cancel"}, {"content", nullptr}, {"_meta", nullptr}});
}

}  // namespace

AgentRuntimeBus::BrowserConnectionSetupResult AgentRuntimeBus::readBrowserConnectionSetup(
    const ThreadID& threadID, const VadedRequestID& requestID, std::string_view operationDigest,
    bool requireActiveTurn) const {
  const auto failure = [&requestID](SetupFailure::Case kind) { return std::unexpected(SetupFailure{kind, requestID}); };
  const auto* pending = findPendingServerRequest(threadID, requestID);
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
  if (requireActiveTurn && threadRoutes_.at(threadID).activeTurnID != *turnID) {
    return failure(SetupFailure::Case::turnNoLongerActive);
  }
  const auto* delivered = std::get_if<AgentRuntimeDelivery::ServerRequest>(&pending->delivery.payload());
  if (!delivered || delivered->identity != identity) return failure(SetupFailure::Case::invalidPayload);
  return AgentRuntimeBrowserConnectionSetupElicitation::read(requestID, delivered->params, threadID, *turnID,
                                                             pending->receivedAt, clock_.continuousNow());
}

boost::asio::awaitable<AgentRuntimeBus::BrowserConnectionSetupResult>
AgentRuntimeBus::browserConnectionSetupElicitation(ThreadID threadID, VadedRequestID requestID,
                                                   std::string operationDigest, bool requireActiveTurn) {
  auto body = [self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
               operationDigest = std::move(operationDigest),
               requireActiveTurn]() -> boost::asio::awaitable<std::optional<BrowserConnectionSetupResult>> {
    co_return self->readBrowserConnectionSetup(threadID, requestID, operationDigest, requireActiveTurn);
  };
  auto result = co_await onStrand(std::move(body));
  co_return std::move(*result);
}

boost::asio::awaitable<AgentRuntimeBus::BrowserConnectionSetupResult> AgentRuntimeBus::claimBrowserConnectionSetup(
    ThreadID threadID, VadedRequestID requestID, std::string operationDigest, foundation::Uuid claimID,
    bool automatic) {
  // Spawned work must give a default-constructible value; a named body, as g++ 12 destroys a lambda
  // temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
               operationDigest = std::move(operationDigest), claimID,
               automatic]() -> boost::asio::awaitable<std::optional<BrowserConnectionSetupResult>> {
    auto elicitation = self->readBrowserConnectionSetup(threadID, requestID, operationDigest, true);
    if (!elicitation) co_return elicitation;
    auto route = self->threadRoutes_.route(threadID);
    auto& pending = route.pendingServerRequests.at(requestID);
    if (pending.browserConnectionSetupClaimID && pending.browserConnectionSetupClaimID != claimID) {
      co_return std::unexpected(SetupFailure{SetupFailure::Case::alreadyClaimed, requestID});
    }
    if (automatic) {
      // Each request gets at most one automatic connection attempt.
      if (pending.browserConnectionSetupAutomaticAttempted || !elicitation->automaticConnectionEligible) {
        co_return std::unexpected(SetupFailure{SetupFailure::Case::automaticConnectionUnavailable, requestID});
      }
      pending.browserConnectionSetupAutomaticAttempted = true;
    }
    pending.browserConnectionSetupClaimID = claimID;
    self->threadRoutes_.commit(std::move(route));
    co_return elicitation;
  };
  auto result = co_await onStrand(std::move(body));
  co_return std::move(*result);
}

boost::asio::awaitable<void> AgentRuntimeBus::clearServerRequestClaim(ThreadID threadID, VadedRequestID requestID,
                                                                      foundation::Uuid claimID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
                   claimID]() -> boost::asio::awaitable<void> {
    if (!self->threadRoutes_.contains(threadID)) co_return;
    auto route = self->threadRoutes_.route(threadID);
    const auto pending = route.pendingServerRequests.find(requestID);
    if (pending == route.pendingServerRequests.end() || pending->second.browserConnectionSetupClaimID != claimID) {
      co_return;
    }
    pending->second.browserConnectionSetupClaimID.reset();
    self->threadRoutes_.commit(std::move(route));
  });
}

boost::asio::awaitable<AgentRuntimeBus::ServerRequestReplyResult> AgentRuntimeBus::cancelBrowserConnectionSetup(
    ThreadID threadID, VadedRequestID requestID, std::string operationDigest,
    AgentRuntimeBrowserConnectionSetupElicitation elicitation, Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
                   operationDigest = std::move(operationDigest), elicitation = std::move(elicitation),
                   deadline]() mutable -> boost::asio::awaitable<ServerRequestReplyResult> {
    const auto* pending = self->findPendingServerRequest(threadID, requestID);
    if (!pending) co_return std::unexpected(AgentRuntimeBusFailure::serverRequestNotPending(requestID));
    const auto* scopeTurn = pending->identity.scope.turnID();
    const auto current = self->readBrowserConnectionSetup(threadID, requestID, operationDigest, false);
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
    co_return co_await self->replyToPendingServerRequest(std::move(identity), setupCancelResult(), capped,
                                                         std::move(authorization));
  });
}

boost::asio::awaitable<bool> AgentRuntimeBus::settleBrowserConnectionSetupOnArrival(ThreadID threadID,
                                                                                    VadedRequestID requestID) {
  requireOwnStrand();
  const auto* pending = findPendingServerRequest(threadID, requestID);
  if (!pending || !pending->isBrowserConnectionSetupCandidate()) co_return false;
  if (readBrowserConnectionSetup(threadID, requestID, pending->identity.operationDigest.rawValue(), false)) {
    co_return false;
  }
  // A malformed setup is never shown; a failed cancel leaves it pending until the runtime resolves it.
  auto identity = pending->identity;
  (void)co_await replyToPendingServerRequest(std::move(identity), setupCancelResult(),
                                             clock_.continuousNow() + kArrivalCancelWindow, std::nullopt);
  co_return true;
}

}  // namespace wayfern
