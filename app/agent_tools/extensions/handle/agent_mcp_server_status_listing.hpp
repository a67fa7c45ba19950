#pragma once
// The complete MCP server status list, read page by page ("mcpServerStatus/list", 100 a page, 5 s each)
// and sorted by name, ignoring case, in the environment's collation. A server name or a cursor that
// comes back ends the listing as an invalid answer, and so does a listing past its bounds: 1,000 pages
// or 100,000 servers (a runtime that keeps naming new cursors would otherwise hold a refresh forever).
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/extensions/runtime_requests/agent_extension_runtime_request.hpp"
#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

// A page request's bus failure unwrapped, or the settings failure of an answer.
using AgentMcpStatusListingFailure = std::variant<AgentRuntimeBusFailure, AgentExtensionSettingsFailure>;
using AgentMcpStatusListing = std::expected<std::vector<AgentMcpServer>, AgentMcpStatusListingFailure>;

inline constexpr std::int64_t kMcpStatusPageSize = 100;
inline constexpr std::int64_t kMcpStatusPageLimit = 1'000;
inline constexpr std::int64_t kMcpStatusServerLimit = 100'000;

boost::asio::awaitable<AgentMcpStatusListing> listMcpServerStatuses(std::shared_ptr<AgentRuntimeBusRequests> bus,
                                                                    AgentRuntimeDeliveryChannelID channelID,
                                                                    foundation::Clock& clock,
                                                                    std::string_view collationLocale = {});

// The settings failure a listing failure stands for: a bus failure becomes `runtime`.
AgentExtensionSettingsFailure settingsFailureOf(AgentMcpStatusListingFailure failure);

}  // namespace wayfern
