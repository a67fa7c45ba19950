// The handle's read of one MCP resource: only one that the server's current entry advertises, its
// contents bounded at 4 MiB in total and marked as untrusted data from outside.
#include <algorithm>
#include <chrono>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpResourceReadResult>>
AgentExtensionSettingsHandle::readMcpResource(AgentMcpResource resource, AgentMcpServer server) {
  constexpr auto kResourceReadTimeout = std::chrono::seconds(30);
  // The list of this moment: a refresh that replaces it later does not change this read.
  const auto listed = std::ranges::find(mcpServers_, server.name, &AgentMcpServer::name);
  if (listed == mcpServers_.end()) co_return std::unexpected(AgentExtensionSettingsFailure::selectionStale());
  const AgentMcpServer current = *listed;
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (std::ranges::find(current.resources, resource.uri, &AgentMcpResource::uri) == current.resources.end()) {
    co_return std::unexpected(AgentExtensionSettingsFailure::resourceNotAdvertised(current.name, resource.uri));
  }
  VadedJSONValue params(VadedJSONObject{{"threadId", nullptr}, {"server", current.name}, {"uri", resource.uri}});
  auto answer = asSettingsResult(co_await sendRuntimeRequest(*target, AgentRuntimeMethod::mcpServerResourceRead,
                                                             std::move(params),
                                                             clock_->continuousNow() + kResourceReadTimeout));
  if (!answer) co_return std::unexpected(std::move(answer).error());
  co_return AgentMcpResourceReadResult::parse(*answer, current.name, resource.uri);
}

}  // namespace wayfern
