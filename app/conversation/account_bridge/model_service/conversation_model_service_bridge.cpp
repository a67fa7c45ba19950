#include "app/conversation/account_bridge/model_service/conversation_model_service_bridge.hpp"

#include <boost/asio/this_coro.hpp>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_sharing.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_thread_model_services.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_work_availability.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

namespace {

// The page's failure codes of "operationFailed" raised here.
constexpr std::string_view kOutcomeUnknown = "outcomeUnknown";  // a protocol violation
constexpr std::string_view kBusy = "busy";
constexpr std::string_view kCredentialUnavailable = "credentialUnavailable";
constexpr std::string_view kAuthenticationRequired = "corvaneAuthenticationRequired";
constexpr std::string_view kUnexpectedFailure = "unexpectedFailure";

std::optional<ModelService> serviceNamed(const std::string* text) {
  if (!text) return std::nullopt;
  for (const auto service : {ModelService::corvane, ModelService::vodidud}) {
    if (*text == rawValue(service)) return service;
  }
  return std::nullopt;
}

VadedJSONValue stateMessage(const VodiDUDServiceSnapshot& snapshot) {
  return VadedJSONObject{{"type", "modelServiceState"}, {"snapshot", toJSON(snapshot)}};
}

// Whether the bus takes work now: the first element of its availability stream is the current one.
boost::asio::awaitable<bool> acceptsWork(const std::shared_ptr<AgentRuntimeBusWorkAvailability>& bus) {
  const auto updates = co_await bus->workAvailabilityUpdates();
  const auto current = co_await updates->next();
  co_return current && current->kind() == AgentRuntimeWorkAvailability::Case::available;
}

}  // namespace

struct ConversationModelServiceBridge::Reply {
  VadedJSONValue result;

  static Reply failed(std::string_view code) {
    return {VadedJSONObject{{"operationFailed", true}, {"code", std::string(code)}}};
  }
  static Reply snapshot(const VodiDUDServiceSnapshot& projected) { return {toJSON(projected)}; }
};

ConversationModelServiceBridge::ConversationModelServiceBridge(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {
  if (!dependencies_.pendingCreatedThread || !dependencies_.conversationMutationInFlight) {
    foundation::contractViolation("the model-service bridge needs the item's pending thread and mutation state");
  }
}

boost::asio::awaitable<VodiDUDServiceSnapshot> ConversationModelServiceBridge::projectModelServiceSnapshot(
    ConversationCommandItem& item, VodiDUDServiceSnapshot snapshot, std::shared_ptr<AgentRuntimeBus> bus,
    std::function<std::optional<PendingCreatedThread>()> pendingCreatedThread) {
  while (true) {
    const auto threadID = item.threadID();
    const auto pending = pendingCreatedThread();
    const auto pendingID = pending ? std::optional(pending->first) : std::nullopt;
    VodiDUDServiceSnapshot projected = snapshot;
    if (!threadID && pending) {
      auto service = pending->second ? serviceNamed(&*pending->second) : std::nullopt;
      const auto modelServices = busInterfaceOf<AgentRuntimeBusConversationSharing>(bus)
                                     ->conversationShares().conversationModelServices;
      if (!pending->second && modelServices) {
        const auto record = co_await modelServices->load(pending->first);
        if (record && *record) service = serviceNamed(&**record);
      }
      const bool resolved = service.has_value();
      const auto availability = busInterfaceOf<AgentRuntimeBusWorkAvailability>(bus);
      const bool working = co_await acceptsWork(availability);
      projected.selectedService = service.value_or(snapshot.selectedService);
      projected.requestedService.reset();
      projected.conversationServiceLocked = true;
      projected.conversationServiceIssue = resolved ? std::nullopt : std::optional<std::string>("recordUnavailable");
      projected.routeSynchronized = resolved && working;
    } else {
      const auto modelServices = busInterfaceOf<AgentRuntimeBusThreadModelServices>(bus);
      projected = co_await modelServices->applyThreadModelService(snapshot, threadID);
    }
    const auto pendingAfter = pendingCreatedThread();
    if (item.threadID() == threadID && (pendingAfter ? std::optional(pendingAfter->first) : std::nullopt) == pendingID) {
      co_return projected;
    }
  }
}

boost::asio::awaitable<void> ConversationModelServiceBridge::deliverModelServiceState(ConversationCommandItem& item) {
  const auto generation = item.generation();
  const auto bus = item.runtime().bus();
  if (!generation || !bus || !dependencies_.service) co_return;
  auto snapshot = co_await dependencies_.service->state();
  const auto projected = co_await projectModelServiceSnapshot(item, std::move(snapshot), bus, dependencies_.pendingCreatedThread);
  (void)co_await item.deliverJSON(stateMessage(projected), *generation);
}

boost::asio::awaitable<void> ConversationModelServiceBridge::observeModelServiceSnapshots(
    std::shared_ptr<VodiDUDModelServiceActor> service, std::function<std::optional<PendingCreatedThread>()> pending,
    std::weak_ptr<ConversationCommandItem> item, ConversationDocumentGeneration generation,
    std::shared_ptr<AgentRuntimeBus> bus) {
  const auto snapshots = co_await service->snapshotUpdates();
  while (auto snapshot = co_await snapshots->next()) {
    const auto held = item.lock();
    if (!held || held->generation() != generation) co_return;
    const auto projected = co_await projectModelServiceSnapshot(*held, std::move(*snapshot), bus, pending);
    // A snapshot the page did not take is skipped; the next one is complete anyway.
    (void)co_await held->deliverJSON(stateMessage(projected), generation);
  }
}

boost::asio::awaitable<void> ConversationModelServiceBridge::performModelServiceCommand(
    std::shared_ptr<ConversationCommandItem> item, ConversationBridgeCommand command) {
  const auto bus = item->runtime().bus();
  const auto* action = command.params.findString("action");
  if (item->generation() != command.generation || !bus || !dependencies_.service || !command.params.ifObject() || !action) {
    co_await item->sendFailure(ConversationWebItemFailure::invalidBridgeMessage(),
                               command.requestID, command.generation);
    co_return;
  }
  // A document's observation ends with it; the first command of the next document starts its own.
  if (observation_ && observedGeneration_ != command.generation) observation_.reset();
  if (!observation_) {
    observedGeneration_ = command.generation;
    observation_.emplace(dependencies_.mainExecutor,
                         observeModelServiceSnapshots(dependencies_.service, dependencies_.pendingCreatedThread, item,
                                                      command.generation, bus));
  }
  const auto reply = co_await perform(item, command, bus);
  co_await item->deliverCommandResult(reply.result, command.requestID, command.generation);
}

boost::asio::awaitable<ConversationModelServiceBridge::Reply> ConversationModelServiceBridge::projected(
    ConversationCommandItem& item, std::shared_ptr<AgentRuntimeBus> bus) {
  auto snapshot = co_await dependencies_.service->state();
  co_return Reply::snapshot(
      co_await projectModelServiceSnapshot(item, std::move(snapshot), std::move(bus), dependencies_.pendingCreatedThread));
}

boost::asio::awaitable<ConversationModelServiceBridge::Reply> ConversationModelServiceBridge::perform(
    std::shared_ptr<ConversationCommandItem> item, const ConversationBridgeCommand& command,
    std::shared_ptr<AgentRuntimeBus> bus) {
  const auto& service = dependencies_.service;
  const std::string action = *command.params.findString("action");
  if (action == "snapshot") co_return co_await projected(*item, bus);
  if (action == "retryRoute") {
    co_await service->retryRoute();
    co_return co_await projected(*item, bus);
  }
  if (action == "dismissGuide") {
    co_await service->dismissConnectionGuide();
    co_return co_await projected(*item, bus);
  }
  if (action == "cancel") {
    const auto cancelled = co_await service->cancelConnect();
    if (!cancelled) co_return Reply::failed(cancelled.error().canonicalCode());
    co_return co_await projected(*item, bus);
  }
  const bool selecting = action == "select" || action == "selectForNewConversation";
  if (action != "connect" && !selecting) co_return Reply::failed(kOutcomeUnknown);
  if (selecting) {
    const auto chosen = serviceNamed(command.params.findString("service"));
    if (!chosen) co_return Reply::failed(kOutcomeUnknown);
    co_return co_await select(item, command, bus, *chosen, action == "selectForNewConversation");
  }
  // "connect": an account first.
  const auto accounts = dependencies_.accounts.service();
  if (!accounts) co_return Reply::failed(kCredentialUnavailable);
  if (!co_await accounts->requireActiveAccount()) co_return Reply::failed(kAuthenticationRequired);
  if (item->generation() != command.generation) co_return Reply::failed(kBusy);
  const auto connected = co_await service->connect();
  if (!connected) co_return Reply::failed(connected.error().canonicalCode());
  co_return co_await projected(*item, bus);
}

boost::asio::awaitable<ConversationModelServiceBridge::Reply> ConversationModelServiceBridge::select(
    std::shared_ptr<ConversationCommandItem> item, const ConversationBridgeCommand& command,
    std::shared_ptr<AgentRuntimeBus> bus, ModelService service, bool forNewConversation) {
  if (dependencies_.conversationMutationInFlight()) co_return Reply::failed(kBusy);
  const auto newConversationRequired = [service] {
    return Reply{VadedJSONObject{{"newConversationRequired", true}, {"service", std::string(rawValue(service))}}};
  };
  // The lock rule: a fixed conversation keeps its service; asking for another needs a new conversation.
  // Nothing when the conversation is not fixed.
  const auto lockRule = [&](const VodiDUDServiceSnapshot& projected, bool resendState) -> boost::asio::awaitable<std::optional<Reply>> {
    if (!projected.conversationServiceLocked) co_return std::nullopt;
    if (projected.conversationServiceIssue || projected.selectedService != service) co_return newConversationRequired();
    if (resendState) co_await deliverModelServiceState(*item);
    co_return Reply::snapshot(projected);
  };
  const auto current = [&]() -> boost::asio::awaitable<VodiDUDServiceSnapshot> {
    auto snapshot = co_await dependencies_.service->state();
    co_return co_await projectModelServiceSnapshot(*item, std::move(snapshot), bus, dependencies_.pendingCreatedThread);
  };
  const auto* routeID = command.params.findString("modelRouteID");
  const auto settings = item->settings().handle();
  if (forNewConversation) {
    if (!dependencies_.requestNewConversation) co_return Reply::failed(kOutcomeUnknown);
    if (service == ModelService::vodidud && (!routeID || routeID->empty() || !settings)) {
      co_return Reply::failed(kOutcomeUnknown);
    }
  } else if (auto fixed = co_await lockRule(co_await current(), true)) {
    co_return std::move(*fixed);
  }

  const auto accounts = dependencies_.accounts.service();
  if (!accounts) co_return Reply::failed(kCredentialUnavailable);
  if (!co_await accounts->requireActiveAccount()) co_return Reply::failed(kAuthenticationRequired);
  if (item->generation() != command.generation) co_return Reply::failed(kBusy);

  if (!forNewConversation) {
    if (auto fixed = co_await lockRule(co_await current(), false)) co_return std::move(*fixed);
    const auto selected = co_await dependencies_.service->selectService(service);
    if (!selected) co_return Reply::failed(selected.error().canonicalCode());
    co_return co_await projected(*item, bus);
  }
  const auto selected = co_await dependencies_.service->selectService(service);
  if (!selected) co_return Reply::failed(selected.error().canonicalCode());
  if (service == ModelService::vodidud) {
    const auto stored = co_await settings->setPreferredComposerModel(*routeID, std::nullopt);
    if (!stored) co_return Reply::failed(kUnexpectedFailure);
  }
  auto reply = co_await projected(*item, bus);
  if (item->generation() != command.generation) co_return Reply::failed(kBusy);
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation) || !dependencies_.requestNewConversation) co_return Reply::failed(kBusy);
  const auto outcome = co_await dependencies_.requestNewConversation();
  if (outcome == ConversationNewTaskRequestOutcome::blocked) co_return Reply::failed(kBusy);
  co_return reply;
}

}  // namespace wayfern
