#pragma once
// "threadTurnStart" and "threadFirstTurnStart": one user message as a new turn of the conversation's
// thread. The handler answers the page itself, always with the command's request id.
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_argument.hpp"
#include "foundation/concurrency/clock.hpp"
#include "app/conversation/first_message/conversation_first_message_host.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"

namespace wayfern {

// Checks thread, params, runtime and delivery channel in that order; the first failing check answers.
// `sourceWindow` is the copy the dispatch took of the item's; `invalidRequestFailure` is
// invalidThreadFirstTurnRequest or invalidThreadTurnStartRequest.
boost::asio::awaitable<void> handleThreadTurnStart(ConversationFirstMessageHost& host, ConversationBridgeCommand command,
                                                   std::optional<AgentTurnSourceWindow> sourceWindow,
                                                   AgentSubmissionAttemptKind attemptKind,
                                                   ConversationWebItemFailure::Case invalidRequestFailure,
                                                   const foundation::Clock& clock);

}  // namespace wayfern
