#include "app/agent_tools/extensions/handle/agent_mcp_server_status_listing.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/text_order.hpp"

namespace wayfern {
namespace {

constexpr auto kMcpStatusPageTimeout = std::chrono::seconds(5);

AgentMcpStatusListing statusListInvalid() {
  return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("mcpServerStatusList"));
}

}  // namespace

AgentExtensionSettingsFailure settingsFailureOf(AgentMcpStatusListingFailure failure) {
  if (auto* bus = std::get_if<AgentRuntimeBusFailure>(&failure)) return AgentExtensionSettingsFailure::runtime(std::move(*bus));
  return std::get<AgentExtensionSettingsFailure>(std::move(failure));
}

boost::asio::awaitable<AgentMcpStatusListing> listMcpServerStatuses(std::shared_ptr<AgentRuntimeBusRequests> bus,
                                                                    AgentRuntimeDeliveryChannelID channelID,
                                                                    foundation::Clock& clock,
                                                                    std::string_view collationLocale) {
  const std::string locale(collationLocale);
  const AgentExtensionRequestTarget target{std::move(bus), channelID, std::nullopt};
  std::vector<AgentMcpServer> servers;
  std::set<std::string, std::less<>> names;
  std::set<std::string, std::less<>> cursors;
  VadedJSONValue cursor;  // null for the first page
  for (std::int64_t page = 0;; ++page) {
    if (page >= kMcpStatusPageLimit) co_return statusListInvalid();
    VadedJSONValue params(VadedJSONObject{{"detail", "full"}, {"limit", kMcpStatusPageSize}, {"cursor", cursor}});
    auto answer = co_await sendRuntimeRequest(target, AgentRuntimeMethod::mcpServerStatusList, std::move(params),
                                              clock.continuousNow() + kMcpStatusPageTimeout);
    if (!answer) co_return std::unexpected(AgentMcpStatusListingFailure(std::move(answer).error()));
    auto parsed = AgentExtensionSettingsResponseParser::parseMcpServerStatusListResponse(*answer);
    if (!parsed) co_return std::unexpected(AgentMcpStatusListingFailure(std::move(parsed).error()));
    for (auto& server : parsed->servers) {
      if (!names.insert(server.name).second) co_return statusListInvalid();
      servers.push_back(std::move(server));
    }
    if (std::ssize(servers) > kMcpStatusServerLimit) co_return statusListInvalid();
    if (!parsed->nextCursor) break;
    if (!cursors.insert(*parsed->nextCursor).second) co_return statusListInvalid();
    cursor = VadedJSONValue(*parsed->nextCursor);
  }
  const foundation::text::CaseInsensitiveCollation collation(
      locale.empty() ? foundation::text::currentCollationLocale() : locale);
  std::stable_sort(servers.begin(), servers.end(),
                   [&](const auto& a, const auto& b) { return collation.less(a.name, b.name); });
  co_return servers;
}

}  // namespace wayfern
