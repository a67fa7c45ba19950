#include "app/conversation/attachments/elicitation/conversation_mcp_elicitation_url_open_command.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include <boost/asio/this_coro.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_server_requests.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {
namespace {

using Failure = ConversationWebItemFailure;

bool isLowerHexDigest(const std::string& text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char character) {
           return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
         });
}

boost::asio::awaitable<bool> isCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

}  // namespace

std::optional<ConversationMcpElicitationURLOpenRequest> ConversationMcpElicitationURLOpenRequest::decode(
    const VadedJSONValue& params) {
  const auto* members = params.ifObject();
  const auto* requestID = params.find("requestID");
  const auto* digest = params.findString("operationDigest");
  if (!members || members->empty() || !requestID || !digest || !isLowerHexDigest(*digest)) return std::nullopt;
  if (const auto* integer = requestID->ifInteger()) return ConversationMcpElicitationURLOpenRequest{VadedRequestID::integer(*integer), *digest};
  if (const auto* unsignedInteger = requestID->ifUnsignedInteger();
      unsignedInteger && *unsignedInteger <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return ConversationMcpElicitationURLOpenRequest{VadedRequestID::integer(static_cast<std::int64_t>(*unsignedInteger)), *digest};
  }
  if (const auto* text = requestID->ifString(); text && !text->empty()) {
    return ConversationMcpElicitationURLOpenRequest{VadedRequestID::string(*text), *digest};
  }
  return std::nullopt;
}

boost::asio::awaitable<std::optional<ConversationCommandAnswer>> runMcpElicitationURLOpenCommand(
    ConversationBridgeCommand command, ConversationMcpElicitationURLOpenContext context) {
  if (!context.threadID) co_return std::unexpected(Failure::threadRequired());
  const auto request = ConversationMcpElicitationURLOpenRequest::decode(command.params);
  if (!request) co_return std::unexpected(Failure::invalidMcpElicitationURLRequest());
  auto& clock = *context.clock;
  const auto deadline = clock.continuousNow() + std::chrono::milliseconds(command.deadlineMilliseconds);
  if (clock.continuousNow() >= deadline) co_return std::unexpected(Failure::mcpElicitationURLOpenDeadlineExceeded());
  if (co_await isCancelled()) co_return std::unexpected(Failure::mcpElicitationURLOpenCancelled());

  auto looking = busInterfaceOf<AgentRuntimeBusServerRequests>(context.bus)
                     ->mcpElicitationURL(*context.threadID, request->requestID, request->operationDigest);
  const auto elicitation = co_await std::move(looking);
  if (!elicitation) co_return std::unexpected(Failure::invalidMcpElicitationURLRequest());
  if (!context.isCommandCurrent()) co_return std::nullopt;
  if (co_await isCancelled()) co_return std::unexpected(Failure::mcpElicitationURLOpenCancelled());
  if (clock.continuousNow() >= deadline) co_return std::unexpected(Failure::mcpElicitationURLOpenDeadlineExceeded());
  const auto& [serverName, url] = *elicitation;
  const auto opened = context.opener->open(
      {ConversationExternalURLSource{ConversationExternalURLSource::McpElicitation{serverName}}, url});
  if (!opened) co_return std::unexpected(Failure::mcpElicitationURL(opened.error()));
  co_return VadedJSONValue(VadedJSONObject{{"opened", true}});
}

}  // namespace wayfern
