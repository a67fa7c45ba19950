// Answers to pending server requests. Every answer goes through one path that checks, without
// suspending, that the request is still pending with exactly the identity the answer names, that the
// answer fits and is in time, and that a browser setup answer is authorised; the request is then
// withdrawn before the reply is handed to the runtime, so no request is ever answered twice.
#include <optional>
#include <string>
#include <utility>

#include "app/agent_runtime/bus/server_requests/agent_runtime_page_answer_decision.hpp"
#include "app/agent_runtime/bus/server_requests/agent_runtime_server_requests.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_reply_validation.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

// The params of "serverRequest/resolved", as the runtime sends them when it withdraws a request, and what
// the answer decided, so that every view names the answer in the same word.
VadedJSONValue resolvedNotice(const ThreadID& threadID, const VadedRequestID& requestID,
                              std::optional<std::string> decision) {
  foundation::JsonObject params;
  params.insert_or_assign("threadId", VadedJSONValue(threadID.rawValue()));
  params.insert_or_assign("requestId", toJSON(requestID));
  if (decision) params.insert_or_assign("corvaneTalvoDecision", VadedJSONValue(std::move(*decision)));
  return VadedJSONValue(std::move(params));
}

}  // namespace

boost::asio::awaitable<AgentRuntimeServerRequests::ReplyResult> AgentRuntimeServerRequests::answerFromPage(
    ThreadID threadID, VadedRequestID requestID, AgentRuntimeServerRequestMethod method, std::string operationDigest,
    VadedJSONValue result, AgentRuntimeBusDeadline deadline) {
  binding_.requireBusStrand();
  const auto* pending = find(threadID, requestID);
  if (!pending) co_return std::unexpected(AgentRuntimeBusFailure::serverRequestNotPending(requestID));
  // Setup requests are answered by the browser connection setup alone, never with the page's choice.
  if (pending->isBrowserConnectionSetupCandidate() || pending->identity.method != method ||
      pending->identity.operationDigest.rawValue() != operationDigest) {
    co_return std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(requestID));
  }
  auto decision = pageAnswerDecision(method, result);
  auto replied = co_await reply(pending->identity, std::move(result), deadline, std::nullopt);
  if (!replied) co_return replied;
  // Every view of the thread shows the request; the one that answered knows, the others learn it here.
  auto answered = AgentRuntimeDelivery::notification("serverRequest/resolved",
                                                     resolvedNotice(threadID, requestID, std::move(decision)));
  co_await host_.deliverToThread(std::move(answered), std::move(threadID));
  co_return replied;
}

boost::asio::awaitable<AgentRuntimeServerRequests::ReplyResult> AgentRuntimeServerRequests::reply(
    AgentRuntimeServerRequestIdentity expected, VadedJSONValue result, AgentRuntimeBusDeadline deadline,
    std::optional<BrowserConnectionSetupReplyAuthorization> authorization) {
  binding_.requireBusStrand();
  const auto method = expected.method;
  const auto& requestID = expected.requestID;
  // Every check up to the withdrawal runs without a suspension: nothing else can change the route
  // in between. A refused answer leaves the request pending, so it can be answered again.
  if (!host_.acceptsWork()) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  if (auto fits = validateServerRequestReply(result, method); !fits) co_return std::unexpected(std::move(fits.error()));
  if (clock_.continuousNow() >= deadline) {
    co_return std::unexpected(AgentRuntimeBusFailure::serverRequestReplyDeadlineExceeded(method, false));
  }
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return std::unexpected(AgentRuntimeBusFailure::serverRequestReplyCancelled(method, false));
  }
  const auto mapped = routes_.serverRequestThread(requestID);
  if (!mapped) co_return std::unexpected(AgentRuntimeBusFailure::serverRequestNotPending(requestID));
  const auto threadID = *mapped;
  const auto* pending = find(threadID, requestID);
  if (!pending) co_return std::unexpected(AgentRuntimeBusFailure::serverRequestNotPending(requestID));
  if (pending->identity != expected) {
    co_return std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(requestID));
  }
  auto route = routes_.route(threadID);
  if (authorization) {
    if (auto authorized = authorizeBrowserConnectionSetupReply(*pending, route, *authorization); !authorized) {
      co_return std::unexpected(std::move(authorized.error()));
    }
  }
  route.pendingServerRequests.erase(requestID);
  routes_.unindexServerRequest(requestID);
  routes_.commit(std::move(route));
  auto replied = co_await supervisor_->sidecar().respond(requestID, std::move(result));
  host_.unsubscribeThreadIfUnusedNow(threadID);
  // The reply may have reached the runtime before the write failed: the outcome is unknown.
  if (!replied) {
    co_return std::unexpected(AgentRuntimeBusFailure::serverRequestReplyTransport(method, replied.error(), true));
  }
  co_return ReplyResult{};
}

std::expected<void, AgentRuntimeBusFailure> AgentRuntimeServerRequests::authorizeBrowserConnectionSetupReply(
    const AgentRuntimePendingServerRequest& pending, const AgentRuntimeThreadRouteState& route,
    const BrowserConnectionSetupReplyAuthorization& authorization) const {
  const auto& requestID = pending.identity.requestID;
  const auto& elicitation = authorization.elicitation();
  const auto mismatch = std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(requestID));
  if (const auto* install = std::get_if<BrowserConnectionSetupReplyAuthorization::Install>(&authorization.value)) {
    // Only the setup that holds the claim installs, and only while the request's turn runs.
    if (pending.browserConnectionSetupClaimID != install->claimID || route.turn.activeTurnID != elicitation.turnID) {
      return mismatch;
    }
  }
  if (pending.identity.method != AgentRuntimeServerRequestMethod::mcpElicitation ||
      elicitation.replyDeadline !=
          AgentRuntimeBrowserConnectionSetupElicitation::replyDeadlineFor(elicitation.userInteraction,
                                                                          pending.receivedAt)) {
    return mismatch;
  }
  if (elicitation.replyDeadline && clock_.continuousNow() >= *elicitation.replyDeadline) {
    return std::unexpected(AgentRuntimeBusFailure::serverRequestReplyDeadlineExceeded(pending.identity.method, false));
  }
  return {};
}

}  // namespace wayfern
