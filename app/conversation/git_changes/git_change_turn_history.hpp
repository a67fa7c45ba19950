#pragma once
// The git changes of a turn come from the agent runtime's own record of the conversation, read page by
// page through the bus: `findGitChangeTurn` walks the thread's turns newest first until it finds the
// turn and refuses while any turn it passes still runs; `collectTurnFileChanges` walks the turn's items
// oldest first and returns the changes of each completed "fileChange" item. Every page request carries
// the command's one deadline; at most 100 pages are read.
#include <expected>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/conversation/git_changes/records/conversation_git_change_failure.hpp"
#include "app/conversation/git_changes/records/conversation_git_change_records.hpp"

namespace wayfern {

struct GitChangeTurnHistoryRequest {
  std::string turnID;
  AgentRuntimeBusCommands* bus = nullptr;  // required
  AgentRuntimeDeliveryChannelID channelID;
  ThreadID threadID;
  AgentRuntimeBusDeadline deadline;
};

inline constexpr int gitChangeHistoryLargestPageCount = 100;
inline constexpr std::size_t gitChangeHistoryLargestChangesByteCount = 33'554'432;

// Succeeds when the turn exists and no turn on the pages read is in progress.
boost::asio::awaitable<std::expected<void, ConversationGitChangeError>> findGitChangeTurn(
    GitChangeTurnHistoryRequest request);

// One list per completed "fileChange" item of the turn, in item order.
boost::asio::awaitable<std::expected<std::vector<std::vector<ConversationRuntimeFileChange>>, ConversationGitChangeError>>
collectTurnFileChanges(GitChangeTurnHistoryRequest request);

}  // namespace wayfern
