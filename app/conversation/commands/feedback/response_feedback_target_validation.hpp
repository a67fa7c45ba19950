#pragma once
// Before a rating is sent, the runtime's own history must show that the rated turn of the item's thread
// exists, has ended (completed, failed or interrupted) and that the rated item is its answer: the turn's
// last agent message, marked as the final answer, or without a phase in a completed turn. Read with
// "thread/turns/list" (newest first, at most 100 pages) and "thread/items/list" (oldest first, at most
// 20 pages) within one deadline of 15 s. A turn the bus still sees running is refused before any list
// request.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"

namespace wayfern {

class ConversationCommandItem;

struct ResponseFeedbackTargetFailure {
  enum class Kind {
    invalidRequest,  // the history contradicts the rating
    unavailable,     // the check cannot be made (no thread, runtime or channel; an unreadable or endless listing)
    runtime,         // a list request failed; reported by the bus as "runtime_request"
  };
  Kind kind;
  std::optional<AgentRuntimeBusFailure> runtimeFailure;  // with `runtime`
};

inline constexpr std::chrono::seconds kResponseFeedbackTargetDeadline{15};
inline constexpr int kResponseFeedbackTurnPages = 100;
inline constexpr int kResponseFeedbackItemPages = 20;

// `turnID` and `itemID` are the rating's, already checked as feedback identifiers.
boost::asio::awaitable<std::expected<void, ResponseFeedbackTargetFailure>> validateResponseFeedbackTarget(
    ConversationCommandItem& item, std::string turnID, std::string itemID);

}  // namespace wayfern
