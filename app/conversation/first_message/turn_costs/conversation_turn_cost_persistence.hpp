#pragma once
// The page's side of turn costs: storing the cost of one turn ("turnCostSnapshotCommit") and the
// report of a thread's stored costs added to thread resume and turn list answers.
#include <expected>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/first_message/turn_costs/conversation_turn_cost_snapshot_access.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// The member the report is written under.
inline constexpr std::string_view kTurnCostPersistenceMember = "wayfernTurnCostPersistence";

// {"turnId", "presentation"} stored for the conversation's thread; answers {"persisted": true}, also
// when the same snapshot was stored before.
boost::asio::awaitable<std::expected<foundation::Json, ConversationWebItemFailure>> commitTurnCostSnapshot(
    std::optional<ThreadID> threadID, foundation::Json params, ConversationTurnCostSnapshotAccess access);

// An object answer gains {"status": "ready", "snapshots": [...]} or {"status": "failed", "failureCode"};
// any other value is returned unchanged. A failed report never fails the answer.
boost::asio::awaitable<foundation::Json> annotateTurnCostPersistence(foundation::Json value, ThreadID threadID,
                                                                     ConversationTurnCostSnapshotAccess access);

}  // namespace wayfern
