#include "app/conversation/commands/server_requests/conversation_server_request_reply.hpp"

#include <algorithm>

#include "app/agent_runtime/bus/agent_runtime_bus_server_requests.hpp"
#include "app/conversation/commands/dispatch/conversation_runtime_request.hpp"

namespace wayfern {
namespace {

std::optional<VadedRequestID> replyRequestID(const VadedJSONValue* value) {
  if (!value) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return VadedRequestID::integer(*integer);
  if (const auto* text = value->ifString(); text && !text->empty()) return VadedRequestID::string(*text);
  return std::nullopt;
}

}  // namespace

bool isLowercaseHexDigest(std::string_view text) {
  return text.size() == 64 &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<ConversationServerRequestReply> decodeServerRequestReply(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->empty()) return std::nullopt;
  auto requestID = replyRequestID(params.find("requestID"));
  if (!requestID) return std::nullopt;
  const auto* methodName = params.findString("method");
  const auto method = methodName ? agentRuntimeServerRequestMethodFromWireName(*methodName) : std::nullopt;
  if (!method) return std::nullopt;
  const auto* digest = params.findString("operationDigest");
  if (!digest || !isLowercaseHexDigest(*digest)) return std::nullopt;
  const auto* result = params.find("result");
  if (!result) return std::nullopt;
  return ConversationServerRequestReply{std::move(*requestID), *method, *digest, *result};
}

boost::asio::awaitable<ConversationRuntimeOutcome> runServerRequestReply(ConversationRuntimeRequest request) {
  auto reply = decodeServerRequestReply(request.command.params);
  if (!reply) {
    // Nothing reaches the runtime: its request stays pending for a later answer.
    co_return std::unexpected(ConversationWebItemFailure::invalidServerRequestReply());
  }
  auto resolving = busInterfaceOf<AgentRuntimeBusServerRequests>(request.bus)
                       ->resolveServerRequest(*request.threadID, std::move(reply->requestID), reply->method,
                                              std::move(reply->operationDigest), std::move(reply->result),
                                              request.deadline);
  auto sent = co_await std::move(resolving);
  if (!sent) co_return std::unexpected(ConversationWebItemFailure::runtime(std::move(sent.error())));
  VadedJSONValue resolved(VadedJSONObject{{"resolved", true}});
  co_return resolved;
}

}  // namespace wayfern
