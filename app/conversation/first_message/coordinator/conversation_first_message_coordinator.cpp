#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_thread_commands.hpp"
#include "app/agent_runtime/process/launch/standardized_file_path.hpp"
#include "app/conversation/first_message/coordinator/first_message_coordinator_failures.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
using namespace first_message_coordinator_failures;

ConversationFirstMessageCoordinator::ConversationFirstMessageCoordinator(const boost::asio::any_io_executor& executor,
                                                                         Dependencies dependencies)
    : Actor(executor),
      workspacePreparation_(std::move(dependencies.workspacePreparation)),
      adoptionLeases_(std::move(dependencies.adoptionLeases)),
      modelServices_(std::move(dependencies.modelServices)),
      companion_(std::move(dependencies.companion)) {
  if (!workspacePreparation_ || !adoptionLeases_) {
    foundation::contractViolation("a first-message coordinator needs its workspace preparation and the lease release");
  }
}

VadedJSONValue ConversationFirstMessageCoordinator::threadStartParametersWithWorkspace(
    VadedJSONValue params, const std::filesystem::path& workspace) {
  auto* object = params.ifObject();
  if (!object) return params;
  const std::string path = workspace.string();
  (*object)["cwd"] = path;
  (*object)["runtimeWorkspaceRoots"] = VadedJSONArray{path};
  (*object)["allowProviderModelFallback"] = false;
  return params;
}

ConversationFirstMessageCoordinator::Result<void> ConversationFirstMessageCoordinator::checkThreadWorkspace(
    const VadedJSONValue& response, const ThreadID& threadID, const std::filesystem::path& workspace) {
  const auto* cwd = response.find("cwd");
  if (!cwd) return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::threadWorkspaceMissing, threadID));
  const auto* path = cwd->ifString();
  if (!path || !path->starts_with('/') || standardizedFilePath(*path) != *path) {
    return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::threadWorkspaceInvalid, threadID));
  }
  if (standardizedFilePath(workspace.string()) != *path) {
    return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::threadWorkspaceMismatch, threadID));
  }
  return {};
}

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<std::filesystem::path>>
ConversationFirstMessageCoordinator::workspaceStep() {
  requireOwnStrand();
  if (isAbandoned_) co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandoned));
  auto workspace = co_await workspacePreparation_->prepare();
  if (!workspace) {
    auto failure = coordinatorFailure(CoordinatorFailure::Case::workspace);
    failure.workspaceFailure = workspace.error().provisioning;
    co_return std::unexpected(std::move(failure));
  }
  co_return *workspace;
}

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<std::filesystem::path>>
ConversationFirstMessageCoordinator::prepareWorkspace() {
  return onStrand([this]() -> boost::asio::awaitable<Result<std::filesystem::path>> { co_return co_await workspaceStep(); });
}

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<void>> ConversationFirstMessageCoordinator::prewarm(
    VadedJSONValue threadParams, std::shared_ptr<AgentRuntimeBus> bus) {
  return onStrand([this, threadParams = std::move(threadParams),
                   bus = busInterfaceOf<AgentRuntimeBusThreadCommands>(std::move(bus))]() mutable
                  -> boost::asio::awaitable<Result<void>> {
    if (isAbandoned_ || pendingCommit_) co_return Result<void>{};
    auto workspace = co_await workspaceStep();
    if (!workspace) co_return std::unexpected(std::move(workspace.error()));
    if (isAbandoned_) co_return Result<void>{};
    preparedWorkspaceURL_ = *workspace;
    auto params = threadStartParametersWithWorkspace(std::move(threadParams), *workspace);
    auto prewarmed = co_await bus->prewarmThread(std::move(params), preparationOwnerID_);
    if (!prewarmed) co_return std::unexpected(coordinatorRuntimeFailure(std::move(prewarmed.error())));
    // Abandoned while the bus worked: the thread it may have started for us is given up.
    if (isAbandoned_) co_await bus->discardPrewarmedThread(workspace->string(), preparationOwnerID_);
    co_return Result<void>{};
  });
}

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>>
ConversationFirstMessageCoordinator::start(VadedJSONValue threadParams, std::shared_ptr<AgentRuntimeBus> bus,
                                           AgentRuntimeDeliveryChannelID responseChannelID,
                                           AgentRuntimeBusDeadline deadline) {
  // Spawned work must give a default-constructible value; a receipt has none.
  using Started = std::optional<Result<ConversationFirstMessageReceipt>>;
  auto body = [this, threadParams = std::move(threadParams),
               bus = busInterfaceOf<AgentRuntimeBusThreadCommands>(std::move(bus)), responseChannelID,
               deadline]() mutable -> boost::asio::awaitable<Started> {
    if (isAbandoned_) co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandoned));
    if (pendingCommit_) co_return co_await commitPendingFirstMessage();
    auto workspace = co_await workspaceStep();
    if (!workspace) co_return std::unexpected(std::move(workspace.error()));
    // Abandoned while the workspace was prepared: no thread is made for a conversation that is gone.
    if (isAbandoned_) co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandoned));
    auto expected = co_await currentThreadAssociation();
    if (!expected) co_return std::unexpected(std::move(expected.error()));

    auto phase = PendingPhase::persistence;
    std::string service;
    std::optional<CoordinatorFailure> deferred;
    auto params = threadStartParametersWithWorkspace(std::move(threadParams), *workspace);
    std::optional<InFlightCalls::Scope> starting(std::in_place, threadStarts_);
    auto started = co_await bus->startThread(std::move(params), responseChannelID, deadline);
    starting.reset();
    std::optional<AgentRuntimeThreadStartReceipt> receipt;
    if (started) {
      receipt = std::move(*started);
    } else if (const auto* persistence = std::get_if<AgentRuntimeBusFailure::ModelServicePersistence>(&started.error().payload());
               persistence && persistence->method == AgentRuntimeMethod::threadStart) {
      // The thread exists; only its model service is still to be recorded.
      receipt = persistence->receipt;
      phase = PendingPhase::modelService;
      service = persistence->service;
      deferred = coordinatorRuntimeFailure(started.error());
    } else {
      co_return std::unexpected(coordinatorRuntimeFailure(std::move(started.error())));
    }

    const ThreadID threadID = receipt->threadID;
    if (isAbandoned_) {
      co_await adoptionLeases_->releaseThreadAdoptionLease(threadID);
      co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandonedAfterThreadCreated, threadID));
    }
    if (auto placed = checkThreadWorkspace(receipt->response, threadID, *workspace); !placed) {
      co_await adoptionLeases_->releaseThreadAdoptionLease(threadID);
      co_return std::unexpected(std::move(placed.error()));
    }
    auto plan = makeAssociationPlan(threadID, std::move(*expected));
    pendingCommit_ = PendingCommit{std::move(*receipt), *workspace, std::move(plan), phase, std::move(service),
                                   std::nullopt, std::nullopt};
    threadMadeInWorkspace_ = true;
    if (deferred) co_return std::unexpected(std::move(*deferred));
    co_return co_await commitPendingFirstMessage();
  };
  auto started = co_await onStrand(std::move(body));
  co_return std::move(*started);
}

boost::asio::awaitable<bool> ConversationFirstMessageCoordinator::abandon(std::shared_ptr<AgentRuntimeBus> bus) {
  return onStrand([this, bus = busInterfaceOf<AgentRuntimeBusThreadCommands>(std::move(bus))]()
                      -> boost::asio::awaitable<bool> {
    isAbandoned_ = true;
    // Read before any await: a start under way may still make its thread there.
    const bool threadMayLiveInWorkspace = threadStarts_.any() || threadMadeInWorkspace_;
    if (bus && preparedWorkspaceURL_) co_await bus->discardPrewarmedThread(preparedWorkspaceURL_->string(), preparationOwnerID_);
    auto commit = std::exchange(pendingCommit_, std::nullopt);
    if (commit && bus) co_await adoptionLeases_->releaseThreadAdoptionLease(commit->receipt.threadID);
    co_return threadMayLiveInWorkspace;
  });
}

boost::asio::awaitable<std::optional<ThreadID>> ConversationFirstMessageCoordinator::pendingThread() {
  return onStrand([this]() -> boost::asio::awaitable<std::optional<ThreadID>> {
    if (!pendingCommit_) co_return std::nullopt;
    co_return pendingCommit_->receipt.threadID;
  });
}

boost::asio::awaitable<bool> ConversationFirstMessageCoordinator::isAbandoned() {
  return onStrand([this]() -> boost::asio::awaitable<bool> { co_return isAbandoned_; });
}

boost::asio::awaitable<std::optional<std::string>> ConversationFirstMessageCoordinator::recordedModelService(
    ThreadID threadID) {
  if (!modelServices_) co_return std::nullopt;
  auto recorded = co_await modelServices_->load(std::move(threadID));
  if (!recorded || !*recorded || (**recorded != "corvane" && **recorded != "vodidud")) co_return std::nullopt;
  co_return **recorded;
}

}  // namespace wayfern
