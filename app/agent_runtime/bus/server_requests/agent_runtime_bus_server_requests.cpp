// The bus's entries for the runtime's server requests, each handed to AgentRuntimeServerRequests on
// the strand.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::ServerRequestReplyResult> AgentRuntimeBus::resolveServerRequest(
    ThreadID threadID, VadedRequestID requestID, AgentRuntimeServerRequestMethod method, std::string operationDigest,
    VadedJSONValue result, Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID), method,
                   operationDigest = std::move(operationDigest), result = std::move(result),
                   deadline]() mutable -> boost::asio::awaitable<ServerRequestReplyResult> {
    co_return co_await self->core_->serverRequests().answerFromPage(std::move(threadID), std::move(requestID), method,
                                                            std::move(operationDigest), std::move(result), deadline);
  });
}

boost::asio::awaitable<AgentRuntimeBus::ServerRequestReplyResult> AgentRuntimeBus::sendServerRequestReply(
    AgentRuntimeServerRequestIdentity expected, VadedJSONValue result, Deadline deadline,
    std::optional<BrowserConnectionSetupReplyAuthorization> authorization) {
  return onStrand([self = shared_from_this(), expected = std::move(expected), result = std::move(result), deadline,
                   authorization = std::move(authorization)]() mutable
                  -> boost::asio::awaitable<ServerRequestReplyResult> {
    co_return co_await self->core_->serverRequests().reply(std::move(expected), std::move(result), deadline,
                                                   std::move(authorization));
  });
}

boost::asio::awaitable<AgentRuntimeBus::BrowserConnectionSetupResult>
AgentRuntimeBus::browserConnectionSetupElicitation(ThreadID threadID, VadedRequestID requestID,
                                                   std::string operationDigest, bool requireActiveTurn) {
  // Spawned work must give a default-constructible value; a named body, as g++ 12 destroys a lambda
  // temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
               operationDigest = std::move(operationDigest),
               requireActiveTurn]() -> boost::asio::awaitable<std::optional<BrowserConnectionSetupResult>> {
    co_return self->core_->serverRequests().readBrowserConnectionSetup(threadID, requestID, operationDigest, requireActiveTurn);
  };
  auto result = co_await onStrand(std::move(body));
  co_return std::move(*result);
}

boost::asio::awaitable<AgentRuntimeBus::BrowserConnectionSetupResult> AgentRuntimeBus::claimBrowserConnectionSetup(
    ThreadID threadID, VadedRequestID requestID, std::string operationDigest, foundation::Uuid claimID,
    bool automatic, bool localChromeAllowsAutomatic) {
  auto body = [self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
               operationDigest = std::move(operationDigest), claimID, automatic,
               localChromeAllowsAutomatic]() -> boost::asio::awaitable<std::optional<BrowserConnectionSetupResult>> {
    co_return self->core_->serverRequests().claimBrowserConnectionSetup(threadID, requestID, operationDigest, claimID,
                                                                automatic, localChromeAllowsAutomatic);
  };
  auto result = co_await onStrand(std::move(body));
  co_return std::move(*result);
}

boost::asio::awaitable<void> AgentRuntimeBus::clearServerRequestClaim(ThreadID threadID, VadedRequestID requestID,
                                                                      foundation::Uuid claimID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
                   claimID]() -> boost::asio::awaitable<void> {
    self->core_->serverRequests().clearClaim(threadID, requestID, claimID);
    co_return;
  });
}

boost::asio::awaitable<AgentRuntimeBus::ServerRequestReplyResult> AgentRuntimeBus::cancelBrowserConnectionSetup(
    ThreadID threadID, VadedRequestID requestID, std::string operationDigest,
    AgentRuntimeBrowserConnectionSetupElicitation elicitation, Deadline deadline) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
                   operationDigest = std::move(operationDigest), elicitation = std::move(elicitation),
                   deadline]() mutable -> boost::asio::awaitable<ServerRequestReplyResult> {
    co_return co_await self->core_->serverRequests().cancelBrowserConnectionSetup(
        std::move(threadID), std::move(requestID), std::move(operationDigest), std::move(elicitation), deadline);
  });
}

boost::asio::awaitable<AgentRuntimeBus::McpElicitationURLResult> AgentRuntimeBus::mcpElicitationURL(
    ThreadID threadID, VadedRequestID requestID, std::string operationDigest) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
                   operationDigest =
                       std::move(operationDigest)]() -> boost::asio::awaitable<McpElicitationURLResult> {
    co_return self->core_->serverRequests().mcpElicitationURL(threadID, requestID, operationDigest);
  });
}

}  // namespace wayfern
