#pragma once
// For page tests: the turn start the first-message code carries out in the application, reduced to its
// request, as a command handler of the page's "threadTurnStart" and "threadFirstTurnStart".
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <utility>

#include "app/conversation/commands/dispatch/conversation_command_dispatch.hpp"

namespace wayfern::testing {

// The turn start the first-message code carries out in the application, reduced to its request: the
// page's message sent as "turn/start" of the item's thread, answered with the runtime's result.
inline boost::asio::awaitable<void> startTurnOfPage(std::shared_ptr<ConversationCommandItem> item,
                                                    ConversationCommandHandOff handOff) {
  const auto& command = handOff.command;
  const auto bus = item->runtime().bus();
  const auto channel = item->deliveryChannel();
  const auto thread = item->threadID();
  if (!bus || !channel || !thread) {
    auto failing = item->sendFailure(ConversationWebItemFailure(ConversationWebItemFailure::Case::documentNotReady),
                                     command.requestID, command.generation);
    co_await std::move(failing);
    co_return;
  }
  const auto deadline = item->clock().continuousNow() + std::chrono::milliseconds(command.deadlineMilliseconds);
  auto starting = bus->startTurn(*thread, command.params, AgentRuntimeSourceWindowArgument::withoutWindow(),
                                 std::nullopt, channel->id(), deadline);
  auto started = co_await std::move(starting);
  if (!started) {
    auto failing = item->sendFailure(ConversationWebItemFailure::runtime(std::move(started.error())), command.requestID,
                                     command.generation);
    co_await std::move(failing);
    co_return;
  }
  auto delivering = item->deliverCommandResult(std::move(*started), command.requestID, command.generation);
  co_await std::move(delivering);
}

}  // namespace wayfern::testing
