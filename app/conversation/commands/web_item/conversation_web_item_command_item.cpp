#include "app/conversation/commands/web_item/conversation_web_item_command_item.hpp"

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/conversation/first_message/permissions/permission_configuration_encoding.hpp"
#include "app/conversation/first_message/permissions/thread_permission_recovery.hpp"
#include "app/conversation/first_message/resume_monitor/conversation_thread_resume_monitor.hpp"
#include "app/conversation/first_message/turn_costs/conversation_turn_cost_persistence.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_resolution.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

// Holds the monitor until it took the outcome: the item may go first.
boost::asio::awaitable<void> reportThreadResume(std::shared_ptr<ConversationThreadResumeMonitor> monitor,
                                                ConversationThreadResumeOutcome outcome) {
  auto finishing = monitor->finish(std::move(outcome));
  co_await std::move(finishing);
}

}  // namespace

ConversationWebItemCommandItem::ConversationWebItemCommandItem(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      noRuntime_{AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()} {}

std::optional<ConversationDocumentGeneration> ConversationWebItemCommandItem::generation() const {
  const auto bridge = dependencies_.bridge.lock();
  return bridge ? bridge->generation() : std::nullopt;
}

std::optional<ThreadID> ConversationWebItemCommandItem::threadID() const {
  const auto bridge = dependencies_.bridge.lock();
  return bridge ? bridge->threadID() : std::nullopt;
}

AgentRuntimeService ConversationWebItemCommandItem::runtime() const {
  const auto bridge = dependencies_.bridge.lock();
  auto runtime = bridge ? bridge->runtime() : noRuntime_;
  // A bus that has gone (its owner is ending) is no runtime for a command either.
  if (!runtime.bus() && !runtime.failure()) return noRuntime_;
  return runtime;
}

std::shared_ptr<AgentRuntimeDeliveryChannel> ConversationWebItemCommandItem::deliveryChannel() const {
  const auto bridge = dependencies_.bridge.lock();
  return bridge ? bridge->deliveryChannel() : nullptr;
}

boost::asio::awaitable<bool> ConversationWebItemCommandItem::hasAcceptedAccount() {
  auto checking = dependencies_.accountGate();
  co_return co_await std::move(checking);
}

boost::asio::awaitable<bool> ConversationWebItemCommandItem::deliverCommandResult(
    VadedJSONValue result, std::string requestID, ConversationDocumentGeneration generation) {
  const auto bridge = dependencies_.bridge.lock();
  if (!bridge) co_return false;
  auto delivering = bridge->deliverCommandResult(std::move(result), std::move(requestID), generation);
  co_return co_await std::move(delivering);
}

boost::asio::awaitable<void> ConversationWebItemCommandItem::sendFailure(ConversationWebItemFailure failure,
                                                                         std::string requestID,
                                                                         ConversationDocumentGeneration generation) {
  const auto bridge = dependencies_.bridge.lock();
  if (!bridge) co_return;
  std::optional<std::string> answering(std::move(requestID));
  auto sending = bridge->sendFailure(std::move(failure), std::move(answering), generation);
  co_await std::move(sending);
}

boost::asio::awaitable<bool> ConversationWebItemCommandItem::deliverJSON(VadedJSONValue message,
                                                                        ConversationDocumentGeneration generation) {
  const auto bridge = dependencies_.bridge.lock();
  if (!bridge) co_return false;
  auto delivering = bridge->deliverJSON(std::move(message), generation);
  co_return co_await std::move(delivering);
}

boost::asio::awaitable<void> ConversationWebItemCommandItem::closeDeliveryChannel(ConversationDocumentGeneration generation) {
  const auto bridge = dependencies_.bridge.lock();
  if (!bridge) co_return;
  auto closing = bridge->closeDeliveryChannel(generation);
  co_await std::move(closing);
}

std::optional<std::filesystem::path> ConversationWebItemCommandItem::workspaceURL() const {
  const auto bridge = dependencies_.bridge.lock();
  return bridge ? bridge->item()->workspaceURL() : std::nullopt;
}

void ConversationWebItemCommandItem::setWorkspaceURL(std::filesystem::path workspace) {
  if (const auto bridge = dependencies_.bridge.lock()) bridge->item()->setWorkspaceURL(std::move(workspace));
}

std::shared_ptr<ConversationFirstMessageCoordinator> ConversationWebItemCommandItem::firstMessageCoordinator() const {
  return dependencies_.firstMessageCoordinator ? dependencies_.firstMessageCoordinator() : nullptr;
}

boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>>
ConversationWebItemCommandItem::resolveWorkspace(std::shared_ptr<AgentRuntimeBus> bus, AgentRuntimeDeliveryChannelID channelID,
                                                 AgentRuntimeBusDeadline deadline) {
  // The bus's interface and the call are named apart from the await: each lives until the call has ended.
  std::shared_ptr<AgentRuntimeBusCommands> commands = busInterfaceOf<AgentRuntimeBusRequests>(std::move(bus));
  auto resolving = wayfern::resolveWorkspace(*this, std::move(commands), channelID, deadline);
  co_return co_await std::move(resolving);
}

bool ConversationWebItemCommandItem::adoptThreadWorkspace(const VadedJSONValue& resumeResult) {
  return wayfern::adoptThreadWorkspace(*this, resumeResult);
}

VadedJSONValue ConversationWebItemCommandItem::authorizeThreadResponse(VadedJSONValue result,
                                                                      ConversationBridgeCommandKind kind) {
  if (const auto bridge = dependencies_.bridge.lock()) bridge->authorizeThreadResponse(result, kind);
  return result;
}

boost::asio::awaitable<VadedJSONValue> ConversationWebItemCommandItem::annotateTurnCostPersistence(VadedJSONValue result,
                                                                                                  ThreadID threadID) {
  auto annotating = wayfern::annotateTurnCostPersistence(std::move(result), std::move(threadID),
                                                         dependencies_.turnCostSnapshots);
  co_return co_await std::move(annotating);
}

std::optional<ThreadPermissionRecoverySnapshot> ConversationWebItemCommandItem::permissionRecoverySnapshot(
    const VadedJSONValue& permissionConfiguration) {
  const auto* object = permissionConfiguration.ifObject();
  auto configuration = object ? decodePermissionConfiguration(*object) : std::nullopt;
  if (!configuration) return std::nullopt;
  const auto bridge = dependencies_.bridge.lock();
  const auto* workspace = bridge ? &bridge->item()->workspaceURL() : nullptr;
  const auto workspacePath = workspace && *workspace ? std::optional((*workspace)->string()) : std::nullopt;
  return makeThreadPermissionRecoverySnapshot(threadID(), workspacePath, *configuration);
}

std::optional<VadedJSONValue> ConversationWebItemCommandItem::applyPermissionRecovery(
    VadedJSONValue resumeParams, const std::optional<ThreadPermissionRecoverySnapshot>& snapshot) {
  return wayfern::applyPermissionRecovery(resumeParams, snapshot);
}

VadedJSONValue ConversationWebItemCommandItem::permissionRecoverySettingsUpdate(const ThreadPermissionRecoverySnapshot& snapshot) {
  return VadedJSONValue(turnLevelPermissionParams(snapshot.workspacePath(), snapshot.configuration()));
}

void ConversationWebItemCommandItem::forwardThreadResumeSucceeded(ThreadID threadID) {
  forwardThreadResumeOutcome(ConversationThreadResumeOutcome::succeeded(std::move(threadID)));
}

void ConversationWebItemCommandItem::forwardThreadResumeFailed(ConversationWebItemFailure failure) {
  forwardThreadResumeOutcome(ConversationThreadResumeOutcome::failed(std::move(failure)));
}

void ConversationWebItemCommandItem::forwardThreadResumeOutcome(ConversationThreadResumeOutcome outcome) {
  const auto& monitor = dependencies_.threadResumeMonitor;
  const auto bridge = dependencies_.bridge.lock();
  if (!monitor || !bridge) return;
  foundation::spawnTask(bridge->mainExecutor(), reportThreadResume(monitor, std::move(outcome)),
                        "thread resume report");
}

}  // namespace wayfern
