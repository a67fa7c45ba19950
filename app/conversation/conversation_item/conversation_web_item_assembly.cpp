#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"

#include <boost/asio/co_spawn.hpp>

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/conversation/commands/dispatch/conversation_command_dispatch.hpp"
#include "app/conversation/first_message/coordinator/bus_thread_adoption_leases.hpp"
#include "app/conversation/first_message/coordinator/first_message_prepare.hpp"
#include "app/conversation/first_message/coordinator/first_message_start.hpp"
#include "app/conversation/first_message/resume_monitor/conversation_thread_resume_monitor.hpp"
#include "app/conversation/first_message/turn_costs/conversation_turn_cost_persistence.hpp"
#include "app/conversation/first_message/turn_start/thread_turn_start.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_resolution.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_deliveries.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;

boost::asio::awaitable<void> deliverModelCatalogStateAgain(std::shared_ptr<ConversationWebItemBridge> bridge,
                                                           ConversationDocumentGeneration generation) {
  (void)co_await bridge->deliverModelCatalogState(generation);
}

}  // namespace

std::shared_ptr<ConversationWebItemAssembly> ConversationWebItemAssembly::assemble(Dependencies dependencies) {
  auto assembly = std::make_shared<ConversationWebItemAssembly>(ConstructionToken{}, std::move(dependencies));
  assembly->makeCommandItem();
  assembly->installHandlers();
  assembly->dependencies_.bridge->setCommandExecutor(
      [weak = Self(assembly), item = std::shared_ptr<ConversationCommandItem>(assembly->commandItem_),
       handlers = std::shared_ptr<const ConversationCommandHandlers>(assembly->handlers_)](ConversationBridgeCommand command) {
        return executeBridgeCommand(item, handlers, std::move(command));
      });
  if (assembly->dependencies_.threadResumeMonitor) {
    assembly->dependencies_.bridge->item()->setThreadResumeFailureHandler(
        [commands = std::weak_ptr(assembly->commandItem_)](ConversationWebItemFailure failure) {
          auto held = commands.lock();
          if (held) held->forwardThreadResumeFailed(std::move(failure));
        });
  }
  return assembly;
}

ConversationWebItemAssembly::ConversationWebItemAssembly(ConstructionToken, Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      gitChanges_(*dependencies_.clock, *dependencies_.blocking, dependencies_.privateTemporaryRoot, dependencies_.gitProgram) {
  if (!dependencies_.bridge || !dependencies_.submissionProvenance || !dependencies_.accountGate || !dependencies_.clock) {
    foundation::contractViolation("a conversation web item needs its bridge, provenance store, account gate and clock");
  }
  adoptionLeases_ = std::make_shared<BusThreadAdoptionLeases>(dependencies_.bridge->runtime().bus());
  if (dependencies_.firstMessageCoordinator && !dependencies_.bridge->threadID()) {
    coordinator_ = dependencies_.firstMessageCoordinator;
  } else if (dependencies_.workspacePreparation && !dependencies_.bridge->threadID()) {
    coordinator_ = std::make_shared<ConversationFirstMessageCoordinator>(
        dependencies_.bridge->mainExecutor(),
        ConversationFirstMessageCoordinator::Dependencies{dependencies_.workspacePreparation, adoptionLeases_,
                                                          dependencies_.modelServices});
  }
}

// The commands see the item's coordinator through the assembly, which they may outlive.
void ConversationWebItemAssembly::makeCommandItem() {
  commandItem_ = std::make_shared<ConversationWebItemCommandItem>(ConversationWebItemCommandItem::Dependencies{
      dependencies_.bridge, dependencies_.settings, dependencies_.submissionProvenance, dependencies_.accountGate,
      dependencies_.clock, dependencies_.submissionSource, dependencies_.threadResumeMonitor,
      [self = weak_from_this()] {
        const auto assembly = self.lock();
        return assembly ? assembly->firstMessageCoordinator() : nullptr;
      },
      dependencies_.turnCostSnapshots});
}

void ConversationWebItemAssembly::installHandlers() {
  const Self self = weak_from_this();
  handlers_->install(Kind::firstMessagePrepare,
                     [self](ConversationCommandHandOff handOff) { return runFirstMessagePrepare(self, std::move(handOff)); });
  handlers_->install(Kind::firstMessageStart,
                     [self](ConversationCommandHandOff handOff) { return runFirstMessageStart(self, std::move(handOff)); });
  for (const auto kind : {Kind::threadFirstTurnStart, Kind::threadTurnStart}) {
    handlers_->install(kind, [self](ConversationCommandHandOff handOff) { return runThreadTurnStart(self, std::move(handOff)); });
  }
  handlers_->install(Kind::turnCostSnapshotCommit, [self](ConversationCommandHandOff handOff) {
    return runTurnCostSnapshotCommit(self, std::move(handOff));
  });
  handlers_->install(Kind::gitChanges,
                     [self](ConversationCommandHandOff handOff) { return runGitChanges(self, std::move(handOff)); });
}

// A command whose item went away meanwhile has no page left to answer.
boost::asio::awaitable<void> ConversationWebItemAssembly::runFirstMessagePrepare(Self self, ConversationCommandHandOff handOff) {
  if (auto assembly = self.lock()) co_await handleFirstMessagePrepare(*assembly, std::move(handOff.command), handOff.bus);
}

boost::asio::awaitable<void> ConversationWebItemAssembly::runFirstMessageStart(Self self, ConversationCommandHandOff handOff) {
  auto assembly = self.lock();
  if (!assembly) co_return;
  const auto leases = assembly->adoptionLeases_;
  co_await handleFirstMessageStart(*assembly, std::move(handOff.command), std::move(handOff.bus),
                                   std::move(handOff.channel), *leases, *assembly->dependencies_.clock);
}

boost::asio::awaitable<void> ConversationWebItemAssembly::runThreadTurnStart(Self self, ConversationCommandHandOff handOff) {
  auto assembly = self.lock();
  if (!assembly) co_return;
  const bool firstTurn = handOff.command.kind == Kind::threadFirstTurnStart;
  co_await handleThreadTurnStart(
      *assembly, std::move(handOff.command), assembly->sourceWindow(),
      // co_await-temporary: trivial
      firstTurn ? AgentSubmissionAttemptKind::boundFirstTurn : AgentSubmissionAttemptKind::directTurn,
      firstTurn ? ConversationWebItemFailure::Case::invalidThreadFirstTurnRequest  // co_await-temporary: trivial
                : ConversationWebItemFailure::Case::invalidThreadTurnStartRequest,
      *assembly->dependencies_.clock);
}

boost::asio::awaitable<void> ConversationWebItemAssembly::runTurnCostSnapshotCommit(Self self,
                                                                                   ConversationCommandHandOff handOff) {
  auto assembly = self.lock();
  if (!assembly) co_return;
  auto& command = handOff.command;
  auto committed = co_await commitTurnCostSnapshot(assembly->threadID(), command.params, assembly->turnCostSnapshots());
  if (!committed) {
    (void)co_await assembly->sendFailure(command.requestID, command.generation, std::move(committed.error()));
    co_return;
  }
  (void)co_await assembly->deliverCommandResult(command.requestID, command.generation, std::move(*committed));
}

boost::asio::awaitable<void> ConversationWebItemAssembly::runGitChanges(Self self, ConversationCommandHandOff handOff) {
  auto assembly = self.lock();
  if (!assembly) co_return;
  auto& command = handOff.command;
  auto state = assembly->gitChangesState(command);
  // The git changes live as long as the item: held through the assembly while the command runs.
  auto answer = co_await assembly->gitChanges_.handleGitChangesCommand(command.params, std::move(state));
  (void)co_await assembly->deliverCommandResult(command.requestID, command.generation, std::move(answer));
}

ConversationGitChangesItemState ConversationWebItemAssembly::gitChangesState(const ConversationBridgeCommand& command) {
  const auto channel = deliveryChannel();
  const auto bus = dependencies_.bridge->runtime().bus();
  const Self self = weak_from_this();
  ConversationGitChangesItemState state;
  state.threadID = threadID();
  state.bus = bus;
  if (channel) state.channelID = channel->id();
  state.resolveWorkspace = [self, bus, channel](AgentRuntimeBusDeadline deadline)
      -> boost::asio::awaitable<std::expected<std::string, ConversationGitChangeError>> {
    auto assembly = self.lock();
    if (!assembly) co_return std::unexpected(ConversationGitChangeError::other("the conversation was closed"));
    if (!channel) co_return std::unexpected(ConversationGitChangeError::other("the page has no delivery channel"));
    // The bus's interface and the call are named apart from the await: each lives until the call has ended.
    std::shared_ptr<AgentRuntimeBusCommands> commands = busInterfaceOf<AgentRuntimeBusRequests>(bus);
    auto resolving = resolveWorkspace(*assembly, std::move(commands), channel->id(), deadline);
    auto resolved = co_await std::move(resolving);
    if (!resolved) co_return std::unexpected(ConversationGitChangeError::other(resolved.error().plainText()));
    co_return resolved->string();
  };
  state.documentStillCurrent = [item = std::weak_ptr<ConversationWebItem>(dependencies_.bridge->item()),
                                generation = command.generation] {
    const auto current = item.lock();
    return current && current->generation() == generation && current->hasCommittedDocument();
  };
  return state;
}

boost::asio::awaitable<void> ConversationWebItemAssembly::retire() {
  auto self = shared_from_this();
  // No thread was made for the page: the workspace folder made for it goes with the prepared thread.
  // A first message whose thread the runtime is still making keeps it: the thread will live there.
  bool goesWithoutThread = false;
  if (coordinator_) {
    auto bus = dependencies_.bridge->runtime().bus();
    const bool threadMayLiveInWorkspace = co_await coordinator_->abandon(std::move(bus));
    goesWithoutThread = !threadID() && !unadopted_ && !threadMayLiveInWorkspace;
  }
  co_await releaseUnadoptedFirstMessageThread(*self, *adoptionLeases_);
  if (goesWithoutThread && dependencies_.workspacePreparation) {
    (void)co_await dependencies_.workspacePreparation->removeUnusedWorkspace();
  }
}

std::optional<ThreadID> ConversationWebItemAssembly::threadID() const { return dependencies_.bridge->threadID(); }

std::optional<AgentTurnSourceWindow> ConversationWebItemAssembly::sourceWindow() const {
  const auto* companion = dependencies_.submissionSource.companionSource();
  if (!companion) return std::nullopt;
  return AgentTurnSourceWindow{companion->windowIdentity.windowID, companion->applicationDisplayName,
                               companion->bundleIdentifier};
}

std::optional<std::filesystem::path> ConversationWebItemAssembly::workspaceURL() const {
  return dependencies_.bridge->item()->workspaceURL();
}

void ConversationWebItemAssembly::setWorkspaceURL(std::filesystem::path workspace) {
  dependencies_.bridge->item()->setWorkspaceURL(std::move(workspace));
}

std::shared_ptr<ConversationFirstMessageCoordinator> ConversationWebItemAssembly::firstMessageCoordinator() const {
  return threadID() ? nullptr : coordinator_;
}

ConversationDocumentGeneration ConversationWebItemAssembly::generation() const {
  // Without a document, a generation no command carries.
  return dependencies_.bridge->generation().value_or(ConversationDocumentGeneration::random());
}

std::shared_ptr<AgentRuntimeDeliveryChannel> ConversationWebItemAssembly::deliveryChannel() const {
  return dependencies_.bridge->deliveryChannel();
}

std::expected<std::shared_ptr<AgentRuntimeBus>, AgentRuntimeCompositionFailure> ConversationWebItemAssembly::runtime() const {
  const auto runtime = dependencies_.bridge->runtime();
  if (auto bus = runtime.bus()) return bus;
  if (const auto* failure = runtime.failure()) return std::unexpected(*failure);
  return std::unexpected(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
}

boost::asio::awaitable<bool> ConversationWebItemAssembly::deliverCommandResult(std::string requestID,
                                                                               ConversationDocumentGeneration generation,
                                                                               VadedJSONValue result) {
  const auto bridge = dependencies_.bridge;
  co_return co_await bridge->deliverCommandResult(std::move(result), std::move(requestID), generation);
}

boost::asio::awaitable<bool> ConversationWebItemAssembly::sendFailure(std::string requestID,
                                                                      ConversationDocumentGeneration generation,
                                                                      ConversationWebItemFailure failure) {
  const auto bridge = dependencies_.bridge;
  co_await bridge->sendFailure(std::move(failure), std::move(requestID), generation);
  // The bridge does not say whether the page took the failure (it closes the channel of a page that
  // refused one): answered is taken as the document still being the one the failure was for.
  co_return bridge->generation() == generation;
}

boost::asio::awaitable<bool> ConversationWebItemAssembly::deliverJSON(ConversationDocumentGeneration generation,
                                                                      VadedJSONValue message) {
  const auto bridge = dependencies_.bridge;
  co_return co_await bridge->deliverJSON(std::move(message), generation);
}

bool ConversationWebItemAssembly::isCommandRegistered(const std::string& requestID) const {
  return dependencies_.bridge->bridgeRequests().isRunning(requestID);
}

std::vector<std::string> ConversationWebItemAssembly::commandRequestIDs() const {
  return dependencies_.bridge->bridgeRequests().runningRequestIDs();
}

void ConversationWebItemAssembly::cancelCommand(const std::string& requestID) {
  dependencies_.bridge->bridgeRequests().cancelRunning(requestID);
}

std::optional<WayfernSettingsCompositionFailure> ConversationWebItemAssembly::settingsUnavailable() const {
  if (const auto* failure = dependencies_.settings.compositionFailure()) return *failure;
  return std::nullopt;
}

boost::asio::awaitable<std::expected<void, SettingsStoreFailure>>
ConversationWebItemAssembly::storeThreadPermissionRecoverySnapshot(ThreadPermissionRecoverySnapshot snapshot) {
  const auto handle = dependencies_.settings.handle();
  auto stored = co_await handle->saveThreadPermissionRecoverySnapshot(std::move(snapshot));
  if (!stored) co_return std::unexpected(std::move(stored.error()));
  co_return std::expected<void, SettingsStoreFailure>{};
}

void ConversationWebItemAssembly::recordPendingCreatedThread(ThreadID threadID, std::optional<std::string> modelService) {
  pendingCreatedThread_.emplace(std::move(threadID), std::move(modelService));
  if (const auto current = dependencies_.bridge->generation()) {
    foundation::spawnTask(dependencies_.bridge->mainExecutor(),
                          deliverModelCatalogStateAgain(dependencies_.bridge, *current), "model catalog state delivery");
  }
}

void ConversationWebItemAssembly::endDelivery() {
  dependencies_.bridge->deliveryTask().reset();
  dependencies_.bridge->setDeliveryChannel(nullptr);
}

void ConversationWebItemAssembly::adoptThread(ThreadID threadID, ConversationDocumentGeneration generation,
                                              ConversationTransferEpoch transferEpoch) {
  pendingCreatedThread_.reset();
  dependencies_.bridge->item()->moveIntoThreadScope(threadID.rawValue(), generation, transferEpoch);
  if (dependencies_.threadAdopted) dependencies_.threadAdopted(threadID);
}

boost::asio::awaitable<void> ConversationWebItemAssembly::cancelNativeObservationTasks() {
  const auto bridge = dependencies_.bridge;
  co_await bridge->cancelNativeObservationTasks();
}

void ConversationWebItemAssembly::scheduleDelivery() { dependencies_.bridge->scheduleDelivery(); }

void ConversationWebItemAssembly::beginScopeDelivery(std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                     ConversationDocumentGeneration generation) {
  dependencies_.bridge->beginScopeDelivery(std::move(channel), generation);
}

boost::asio::awaitable<bool> ConversationWebItemAssembly::announceNativeReady(ConversationDocumentGeneration generation) {
  ConversationPageDeliveryHostPointer bridge = dependencies_.bridge;
  co_return co_await deliverNativeReset(std::move(bridge), generation, false, false);
}

boost::asio::awaitable<bool> ConversationWebItemAssembly::deliverModelCatalogState(ConversationDocumentGeneration generation) {
  const auto bridge = dependencies_.bridge;
  co_return co_await bridge->deliverModelCatalogState(generation);
}

void ConversationWebItemAssembly::startNativeObservationTasks() {
  if (const auto current = dependencies_.bridge->generation()) dependencies_.bridge->startNativeObservations(*current);
}

}  // namespace wayfern
