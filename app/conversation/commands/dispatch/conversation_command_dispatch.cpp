#include "app/conversation/commands/dispatch/conversation_command_dispatch.hpp"

#include <chrono>
#include <utility>

#include "app/conversation/commands/dispatch/conversation_runtime_request.hpp"
#include "app/conversation/commands/queue/conversation_follow_up_queue_commands.hpp"
#include "app/conversation/commands/thread/conversation_thread_resume_command.hpp"
#include "app/conversation/commands/thread/conversation_thread_settings_command.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;

enum class DispatchRoute {
  handOff,               // a handler of the table, without gates
  queue,                 // the follow-up queue, without gates
  accountThenHandOff,    // account gate, then a handler of the table
  accountThenQueue,      // account gate, then the follow-up queue
  accountThenRuntime,    // account gate, then the runtime and channel gates
  runtimeThenHandOff,    // runtime and channel gates, then a handler of the table with the bus
  runtimeRequest,        // runtime and channel gates, deadline, then a request of ours
};

DispatchRoute dispatchRoute(Kind kind) {
  switch (kind) {
    case Kind::threadQueueList:
    case Kind::threadQueueUpdate:
    case Kind::threadQueueDelete:
    case Kind::threadQueueReorder:
      return DispatchRoute::queue;
    case Kind::threadQueueAdd:
    case Kind::threadQueueStart:
      return DispatchRoute::accountThenQueue;
    case Kind::threadFirstTurnStart:
    case Kind::threadTurnStart:
      return DispatchRoute::accountThenHandOff;
    case Kind::turnSteer:
    case Kind::firstMessageStart:
      return DispatchRoute::accountThenRuntime;
    case Kind::firstMessagePrepare:
    case Kind::mcpElicitationURLOpen:
      return DispatchRoute::runtimeThenHandOff;
    case Kind::threadResume:
    case Kind::threadTurnsList:
    case Kind::threadItemsList:
    case Kind::threadSettingsUpdate:
    case Kind::serverRequestResolve:
    case Kind::modelList:
    case Kind::permissionProfileList:
    case Kind::configReadForCurrentWorkspace:
    case Kind::configRequirementsRead:
    case Kind::skillsListForCurrentWorkspace:
    case Kind::pluginListForCurrentWorkspace:
    case Kind::pluginRead:
    case Kind::pluginInstall:
    case Kind::appsList:
    case Kind::mcpServerStatusList:
    case Kind::turnInterrupt:
      return DispatchRoute::runtimeRequest;
    default:
      return DispatchRoute::handOff;
  }
}

bool isThreadScoped(Kind kind) {
  return kind == Kind::threadResume || kind == Kind::threadTurnsList || kind == Kind::threadItemsList ||
         kind == Kind::threadSettingsUpdate || kind == Kind::serverRequestResolve || kind == Kind::turnInterrupt ||
         kind == Kind::turnSteer;
}

bool isCatalogueKind(Kind kind) {
  return kind == Kind::modelList || kind == Kind::permissionProfileList || kind == Kind::configReadForCurrentWorkspace ||
         kind == Kind::configRequirementsRead || kind == Kind::skillsListForCurrentWorkspace ||
         kind == Kind::pluginListForCurrentWorkspace || kind == Kind::pluginRead || kind == Kind::pluginInstall ||
         kind == Kind::appsList || kind == Kind::mcpServerStatusList;
}

// The answer to a kind whose handler this build does not have: the page learns the command was not
// carried out, and which part is missing.
ConversationWebItemFailure missingHandlerFailure(Kind kind) {
  return ConversationWebItemFailure::bundleResourceMissing(std::string(rawValue(kind)), "handler");
}

// Calls are made apart from their awaits throughout: g++ 12 destroys the temporaries of a co_await
// expression twice.
boost::asio::awaitable<void> answerFailure(ConversationCommandItem& item, ConversationWebItemFailure failure,
                                           const ConversationBridgeCommand& command) {
  auto sending = item.sendFailure(std::move(failure), command.requestID, command.generation);
  co_await std::move(sending);
}

boost::asio::awaitable<void> handOff(ConversationCommandItem& item, const ConversationCommandHandlers& handlers,
                                     ConversationCommandHandOff handOff) {
  const auto* handler = handlers.find(handOff.command.kind);
  if (!handler) {
    auto answering = answerFailure(item, missingHandlerFailure(handOff.command.kind), handOff.command);
    co_await std::move(answering);
    co_return;
  }
  auto handling = (*handler)(std::move(handOff));
  co_await std::move(handling);
}

boost::asio::awaitable<ConversationRuntimeOutcome> runRequest(ConversationRuntimeRequest request) {
  const auto kind = request.command.kind;
  if (isCatalogueKind(kind)) co_return co_await runCatalogueCommand(std::move(request));
  if (kind == Kind::serverRequestResolve) co_return co_await runServerRequestReply(std::move(request));
  co_return co_await runThreadControlCommand(std::move(request));
}

// The gates of 'route' in their order; the failure that refuses the command, if one does.
boost::asio::awaitable<std::optional<ConversationWebItemFailure>> gateFailure(ConversationCommandItem& item,
                                                                             DispatchRoute route) {
  using Failure = ConversationWebItemFailure;
  if (route == DispatchRoute::accountThenHandOff || route == DispatchRoute::accountThenQueue ||
      route == DispatchRoute::accountThenRuntime) {
    const bool accepted = co_await item.hasAcceptedAccount();
    if (!accepted) co_return Failure::authenticationNotAccepted();
    if (route != DispatchRoute::accountThenRuntime) co_return std::nullopt;
  }
  const auto runtime = item.runtime();
  if (const auto* unavailable = runtime.failure()) co_return Failure::runtimeUnavailable(*unavailable);
  if (!item.deliveryChannel()) co_return Failure::documentNotReady();
  co_return std::nullopt;
}

}  // namespace

boost::asio::awaitable<void> executeBridgeCommand(std::shared_ptr<ConversationCommandItem> item,
                                                  std::shared_ptr<const ConversationCommandHandlers> handlers,
                                                  ConversationBridgeCommand command) {
  // A command whose document was replaced while it waited is dropped without an answer.
  if (item->generation() != command.generation) co_return;
  const auto route = dispatchRoute(command.kind);
  if (route != DispatchRoute::handOff && route != DispatchRoute::queue) {
    auto gate = co_await gateFailure(*item, route);
    if (gate) {
      auto answering = answerFailure(*item, std::move(*gate), command);
      co_await std::move(answering);
      co_return;
    }
  }
  if (route == DispatchRoute::handOff || route == DispatchRoute::accountThenHandOff) {
    ConversationCommandHandOff plain{std::move(command), nullptr, nullptr};
    auto handing = handOff(*item, *handlers, std::move(plain));
    co_await std::move(handing);
    co_return;
  }
  if (route == DispatchRoute::queue || route == DispatchRoute::accountThenQueue) {
    auto queueing = runFollowUpQueueCommand(item, std::move(command));
    co_await std::move(queueing);
    co_return;
  }
  const auto bus = item->runtime().bus();
  const auto channel = item->deliveryChannel();
  if (route == DispatchRoute::runtimeThenHandOff || command.kind == Kind::firstMessageStart) {
    ConversationCommandHandOff withBus{std::move(command), bus, channel};
    auto handing = handOff(*item, *handlers, std::move(withBus));
    co_await std::move(handing);
    co_return;
  }

  // Counted from now, not from when the page posted the command.
  const auto deadline = item->clock().continuousNow() + std::chrono::milliseconds(command.deadlineMilliseconds);
  const auto kind = command.kind;
  ConversationRuntimeRequest request{item, std::move(command), bus, channel->id(), deadline, std::nullopt};
  if (kind == Kind::threadResume) {
    auto resuming = runThreadResumeCommand(std::move(request));
    co_await std::move(resuming);
    co_return;
  }
  if (isThreadScoped(kind) || kind == Kind::appsList || kind == Kind::mcpServerStatusList) {
    request.threadID = item->threadID();
  }
  if (isThreadScoped(kind) && !request.threadID) {
    auto answering = answerFailure(*item, ConversationWebItemFailure::threadRequired(),
                                   request.command);
    co_await std::move(answering);
    co_return;
  }
  if (kind == Kind::threadSettingsUpdate) {
    auto updating = runThreadSettingsUpdateCommand(std::move(request));
    co_await std::move(updating);
    co_return;
  }

  const auto requestID = request.command.requestID;
  const auto generation = request.command.generation;
  auto outcome = co_await runRequest(std::move(request));
  if (!outcome) {
    auto answering = item->sendFailure(std::move(outcome.error()), requestID, generation);
    co_await std::move(answering);
    co_return;
  }
  auto delivering = item->deliverCommandResult(item->authorizeThreadResponse(std::move(*outcome), kind), requestID,
                                               generation);
  co_await std::move(delivering);
}

}  // namespace wayfern
