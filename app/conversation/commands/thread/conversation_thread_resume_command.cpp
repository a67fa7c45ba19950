#include "app/conversation/commands/thread/conversation_thread_resume_command.hpp"

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_thread_commands.hpp"

namespace wayfern {
namespace {

using Failure = ConversationWebItemFailure;

// The one way a resume ends: the page hears the failure once the monitor did, unless the document
// was replaced meanwhile (`recheck`).
boost::asio::awaitable<void> failThreadResume(const ConversationRuntimeRequest& request, Failure failure,
                                              bool recheck) {
  auto& item = *request.item;
  if (recheck && item.generation() != request.command.generation) co_return;
  item.forwardThreadResumeFailed(failure);
  auto answering = item.sendFailure(std::move(failure), request.command.requestID, request.command.generation);
  co_await std::move(answering);
}

}  // namespace

VadedJSONValue annotatePermissionRecovery(VadedJSONValue result, bool snapshotApplied) {
  if (auto* object = result.ifObject()) {
    object->insert_or_assign("wayfernPermissionRecovery",
                             VadedJSONObject{{"status", snapshotApplied ? "applied" : "missing"}});
  }
  return result;
}

boost::asio::awaitable<void> runThreadResumeCommand(ConversationRuntimeRequest request) {
  auto& item = *request.item;
  const auto threads = busInterfaceOf<AgentRuntimeBusThreadCommands>(request.bus);
  auto& bus = *threads;
  // Read once: a thread change of the item meanwhile does not change which thread is resumed.
  const auto threadID = item.threadID();
  const auto settings = item.settings().handle();
  std::optional<Failure> refusal;
  std::optional<ThreadPermissionRecoverySnapshot> snapshot;
  std::optional<VadedJSONValue> params;
  if (!threadID) {
    refusal = Failure::threadRequired();
  } else if (!settings) {
    refusal = Failure::settingsUnavailable(*item.settings().compositionFailure());
  } else {
    auto loading = settings->threadPermissionRecoverySnapshot(*threadID);
    auto lookup = co_await std::move(loading);
    if (!lookup) {
      refusal = Failure::settings(std::move(lookup.error()));
    } else {
      snapshot = std::move(*lookup);
      params = item.applyPermissionRecovery(request.command.params, snapshot);
      if (!params) refusal = Failure::invalidThreadPermissionRecoverySnapshot();
    }
  }
  if (refusal) {
    auto failing = failThreadResume(request, std::move(*refusal), false);
    co_await std::move(failing);
    co_return;
  }

  auto resuming = bus.resumeThread(*threadID, std::move(*params), request.channelID, request.deadline);
  auto resumed = co_await std::move(resuming);
  if (resumed && snapshot && snapshot->configuration().sandbox.ifDirect()) {
    // A direct sandbox policy is a turn-level setting: applied by a settings update, then the thread is
    // resumed again with the page's own params so that the answer shows the settings in force.
    auto updating = bus.updateThreadSettings(*threadID, item.permissionRecoverySettingsUpdate(*snapshot),
                                             request.channelID, request.deadline);
    auto updated = co_await std::move(updating);
    if (updated) {
      auto again = bus.resumeThread(*threadID, request.command.params, request.channelID, request.deadline);
      resumed = co_await std::move(again);
    } else {
      resumed = std::move(updated);
    }
  }
  if (!resumed) {
    auto failing = failThreadResume(request, Failure::runtime(std::move(resumed.error())), true);
    co_await std::move(failing);
    co_return;
  }
  if (item.generation() != request.command.generation) co_return;

  auto annotating = item.annotateTurnCostPersistence(annotatePermissionRecovery(std::move(*resumed), snapshot.has_value()),
                                                     *threadID);
  auto result = co_await std::move(annotating);
  if (item.generation() != request.command.generation) co_return;
  if (!item.adoptThreadWorkspace(result)) {
    auto failing = failThreadResume(request, Failure::workspaceResponseInvalid(), false);
    co_await std::move(failing);
    co_return;
  }
  auto delivering = item.deliverCommandResult(item.authorizeThreadResponse(std::move(result), request.command.kind),
                                              request.command.requestID, request.command.generation);
  const bool delivered = co_await std::move(delivering);
  if (item.generation() != request.command.generation) co_return;
  const auto current = item.threadID();
  if (delivered && current) {
    item.forwardThreadResumeSucceeded(*current);
  } else {
    item.forwardThreadResumeFailed(Failure::threadResumeResultDeliveryFailed());
  }
}

}  // namespace wayfern
