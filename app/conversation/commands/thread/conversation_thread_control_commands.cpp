// The commands that page through the current thread and steer or interrupt its running turn. The
// thread is always the item's, added here; a page that names one is refused.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turns.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/conversation/commands/dispatch/conversation_runtime_request.hpp"

namespace wayfern {
namespace {

AgentRuntimeMethod threadControlMethod(ConversationBridgeCommandKind kind) {
  switch (kind) {
    case ConversationBridgeCommandKind::threadTurnsList: return AgentRuntimeMethod::threadTurnsList;
    case ConversationBridgeCommandKind::threadItemsList: return AgentRuntimeMethod::threadItemsList;
    default: return AgentRuntimeMethod::turnInterrupt;
  }
}

}  // namespace

boost::asio::awaitable<ConversationRuntimeOutcome> runThreadControlCommand(ConversationRuntimeRequest request) {
  const auto kind = request.command.kind;
  const auto& threadID = *request.threadID;
  if (kind == ConversationBridgeCommandKind::turnSteer) {
    // The bus owns the steer: the expected turn, the submission time and a recovery's follow-up.
    // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
    auto steering = busInterfaceOf<AgentRuntimeBusTurns>(request.bus)
                        ->steerTurn(threadID, std::move(request.command.params),
                                    request.item->submissionSourceSnapshot(), request.command.requestID,
                                    request.channelID, request.deadline);
    co_return runtimeOutcome(co_await std::move(steering));
  }
  const auto method = threadControlMethod(kind);
  if (method == AgentRuntimeMethod::turnInterrupt) {
    // An interruption is user work: a media recovery of the thread gives way even if the page's params
    // are refused below.
    auto noting = busInterfaceOf<AgentRuntimeBusTurns>(request.bus)->noteInterruptionDuringMediaRecovery(threadID);
    co_await std::move(noting);
  }
  auto params = applyHostOwnedThread(std::move(request.command.params), method, threadID);
  if (!params) co_return std::unexpected(ConversationWebItemFailure::runtime(std::move(params.error())));
  auto sending = busInterfaceOf<AgentRuntimeBusCommands>(request.bus)
                     ->sendCommand(method, std::move(*params), request.channelID, threadID, request.deadline,
                                   std::nullopt);
  auto outcome = runtimeOutcome(co_await std::move(sending));
  if (outcome && kind == ConversationBridgeCommandKind::threadTurnsList) {
    auto annotating = request.item->annotateTurnCostPersistence(std::move(*outcome), threadID);
    *outcome = co_await std::move(annotating);
  }
  co_return outcome;
}

}  // namespace wayfern
