#pragma once
// Turns the first message of a conversation that has no runtime thread yet into a thread: prepares
// the conversation's workspace, may prewarm a thread for it, starts the thread there and checks that
// the runtime really placed it there; for a companion conversation it then writes the thread's
// window binding in the binding store and the activation registry. Every step owed after the thread exists is kept as a pending
// commit, so a failed step is retried by the next `start` without starting a second thread. The
// owning web item may abandon the coordinator at any moment; abandonment gives back what it holds on
// the runtime bus.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/model_services/conversation_model_service_store.hpp"
#include "app/conversation/page_bridge/bridge/conversation_first_message_coordinator_failure.hpp"
#include "app/conversation/first_message/coordinator/first_message_companion_association.hpp"
#include "app/conversation/first_message/coordinator/thread_adoption_lease_releasing.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_preparation.hpp"
#include "app/conversation/first_message/workspace/in_flight_calls.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// What a successful start hands to the web item.
struct ConversationFirstMessageReceipt {
  ThreadID threadID;
  std::filesystem::path workspaceURL;
  VadedJSONValue threadStartResponse;  // the runtime's answer to "thread/start"
  std::optional<FirstMessageThreadBinding> binding = std::nullopt;  // the window binding, for a companion
  friend bool operator==(const ConversationFirstMessageReceipt&, const ConversationFirstMessageReceipt&) = default;
};

class ConversationFirstMessageCoordinator final : public foundation::Actor {
 public:
  using Failure = ConversationFirstMessageCoordinatorFailure;
  template <typename T>
  using Result = std::expected<T, Failure>;

  struct Dependencies {
    std::shared_ptr<ConversationWorkspacePreparation> workspacePreparation;  // required
    // The bus's own lease release; required.
    std::shared_ptr<ThreadAdoptionLeaseReleasing> adoptionLeases;
    // The store the bus records each thread's model service in; none: the bus keeps none.
    std::shared_ptr<ConversationModelServiceStore> modelServices = nullptr;
    // The companion's activation whose window the new thread binds; none: no companion conversation.
    std::shared_ptr<FirstMessageCompanionAssociation> companion = nullptr;
  };

  ConversationFirstMessageCoordinator(const boost::asio::any_io_executor& executor, Dependencies dependencies);

  // The conversation's workspace directory.
  boost::asio::awaitable<Result<std::filesystem::path>> prepareWorkspace();
  // Has the bus start a thread in the background for the workspace, ahead of the first message.
  boost::asio::awaitable<Result<void>> prewarm(VadedJSONValue threadParams, std::shared_ptr<AgentRuntimeBus> bus);
  // Starts the thread in the workspace (or, after a failure that left a thread, finishes what is owed
  // for that one). `responseChannelID` takes the request's late answer.
  boost::asio::awaitable<Result<ConversationFirstMessageReceipt>> start(VadedJSONValue threadParams,
                                                                        std::shared_ptr<AgentRuntimeBus> bus,
                                                                        AgentRuntimeDeliveryChannelID responseChannelID,
                                                                        AgentRuntimeBusDeadline deadline);
  // Finishes a registry association that a failed start left after the binding was written. Callers
  // that come while one runs share its outcome.
  boost::asio::awaitable<Result<void>> repairRegistryAssociation();
  // Gives up for good; `bus` is absent when the runtime is unavailable. Never fails. Whether a thread
  // may live in the workspace: one was made there (handed out or not), or a start was still on its way.
  boost::asio::awaitable<bool> abandon(std::shared_ptr<AgentRuntimeBus> bus);

  // The thread a failed start left behind, if any; the web item records it for the page.
  boost::asio::awaitable<std::optional<ThreadID>> pendingThread();
  boost::asio::awaitable<bool> isAbandoned();
  // The model service recorded for `threadID` ("corvane" or "vodidud"); none for anything else, a
  // failed read, or no store.
  boost::asio::awaitable<std::optional<std::string>> recordedModelService(ThreadID threadID);

  // Fills in the workspace members of thread-start params: "cwd", "runtimeWorkspaceRoots" [path] and
  // "allowProviderModelFallback" false, replacing what the page sent. Params that are no object are
  // returned unchanged.
  static VadedJSONValue threadStartParametersWithWorkspace(VadedJSONValue params, const std::filesystem::path& workspace);
  // Whether a "thread/start" answer places the thread in `workspace`: its "cwd" must be an absolute
  // path already in standard form (no trailing slash, ".", ".." or empty segments) naming it.
  static Result<void> checkThreadWorkspace(const VadedJSONValue& response, const ThreadID& threadID,
                                           const std::filesystem::path& workspace);

 private:
  // The next step owed for the started thread, in the order they come.
  enum class PendingPhase { modelService, persistence, registry, committed };
  struct PendingCommit {
    AgentRuntimeThreadStartReceipt receipt;
    std::filesystem::path workspaceURL;
    std::optional<FirstMessageAssociationPlan> plan;  // with a companion only
    PendingPhase phase;
    std::string service;  // the model service still to record, in `modelService`
    // In `registry`: the binding written and the association owed; in `committed`: `binding` alone.
    std::optional<FirstMessageThreadBinding> binding;
    std::optional<FirstMessageThreadBinding> replacement;
  };
  using RepairOutcome = foundation::SharedOutcome<Result<void>>;

  boost::asio::awaitable<Result<ConversationFirstMessageReceipt>> commitPendingFirstMessage();
  boost::asio::awaitable<Result<std::filesystem::path>> workspaceStep();
  boost::asio::awaitable<Result<std::optional<FirstMessageThreadBinding>>> currentThreadAssociation();
  std::optional<FirstMessageAssociationPlan> makeAssociationPlan(const ThreadID& threadID,
                                                                 std::optional<FirstMessageThreadBinding> expected) const;
  boost::asio::awaitable<FirstMessageBindingSwitchOutcome> bindingSwitchStep(const PendingCommit& commit);
  Result<ConversationFirstMessageReceipt> applyBindingSwitchResult(FirstMessageBindingSwitchOutcome outcome,
                                                                   PendingCommit commit);
  boost::asio::awaitable<Result<void>> repairStep();
  boost::asio::awaitable<Result<void>> registryRepairBody(PendingCommit commit);

  const std::shared_ptr<ConversationWorkspacePreparation> workspacePreparation_;
  const std::shared_ptr<ThreadAdoptionLeaseReleasing> adoptionLeases_;
  const std::shared_ptr<ConversationModelServiceStore> modelServices_;
  const std::shared_ptr<FirstMessageCompanionAssociation> companion_;
  std::shared_ptr<RepairOutcome> registryRepair_;  // the registry repair under way
  std::optional<PendingCommit> pendingCommit_;
  InFlightCalls threadStarts_;  // the starts waiting for the runtime's answer
  bool threadMadeInWorkspace_ = false;
  bool isAbandoned_ = false;
  std::optional<std::filesystem::path> preparedWorkspaceURL_;
  const foundation::Uuid preparationOwnerID_ = foundation::Uuid::random();
};

}  // namespace wayfern
