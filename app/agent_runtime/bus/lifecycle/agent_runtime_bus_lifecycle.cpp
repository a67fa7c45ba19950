// The bus's start and stop, its work availability and the switch between runtime generations.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

AgentRuntimeBus::Dependencies checked(AgentRuntimeBus::Dependencies dependencies) {
  if (!dependencies.supervisor) foundation::contractViolation("the runtime bus requires a supervisor");
  if (!dependencies.clock) foundation::contractViolation("the runtime bus requires a clock");
  if (!dependencies.reportError) foundation::contractViolation("the runtime bus requires an error reporter");
  if (dependencies.developerInstructions.empty()) {
    foundation::contractViolation("the runtime bus's developer instructions are empty");
  }
  if (!dependencies.dynamicToolDispatcher != dependencies.dynamicToolSpecs.empty()) {
    foundation::contractViolation("the runtime bus needs tool descriptions exactly when it has a tool dispatcher");
  }
  if (const auto* accounts = dependencies.corvaneAccounts ? &*dependencies.corvaneAccounts : nullptr;
      accounts && std::holds_alternative<std::shared_ptr<CorvaneAccountServicing>>(*accounts) &&
      !std::get<std::shared_ptr<CorvaneAccountServicing>>(*accounts)) {
    foundation::contractViolation("the runtime bus's available account services have no account service");
  }
  return dependencies;
}

}  // namespace

std::shared_ptr<AgentRuntimeBus> AgentRuntimeBus::create(const boost::asio::any_io_executor& executor,
                                                         Dependencies dependencies) {
  return std::make_shared<AgentRuntimeBus>(ConstructionToken{}, executor, checked(std::move(dependencies)));
}

AgentRuntimeBus::AgentRuntimeBus(ConstructionToken, const boost::asio::any_io_executor& executor,
                                 Dependencies dependencies)
    : Actor(executor),
      dynamicToolCalls_(AgentRuntimeBusStrandBinding(strand()), *this, dependencies.supervisor, dependencies.reportError,
                        std::move(dependencies.dynamicToolDispatcher), std::move(dependencies.dynamicToolSpecs)),
      supervisor_(std::move(dependencies.supervisor)),
      clock_(*dependencies.clock),
      commands_(AgentRuntimeBusStrandBinding(strand()), executor, supervisor_, clock_),
      credentials_(AgentRuntimeBusStrandBinding(strand()), *this, *dependencies.clock,
                   std::move(dependencies.accessTokenProvider), std::move(dependencies.corvaneAccounts)),
      submissionProvenanceStore_(dependencies.submissionProvenanceStore
                                     ? std::move(dependencies.submissionProvenanceStore)
                                     : std::make_shared<AgentSubmissionProvenanceStore>(maximumProvenanceRecordCount)),
      turnTelemetry_(AgentRuntimeBusStrandBinding(strand()), std::move(dependencies.turnTelemetryStore),
                     AgentRuntimeThreadModelServices::recordedModelServiceReader(dependencies.conversationModelServices)),
      threadModelServices_(AgentRuntimeBusStrandBinding(strand()), *this, clock_,
                           std::move(dependencies.conversationModelServices), std::move(dependencies.modelServices),
                           turnTelemetry_.store()),
      errorTelemetry_(AgentRuntimeBusStrandBinding(strand()), std::move(dependencies.reportError), turnTelemetry_,
                      threadRoutes_),
      prewarm_(AgentRuntimeBusStrandBinding(strand()), *this, clock_,
               std::move(dependencies.personalizationSnapshot)),
      mediaRecovery_(AgentRuntimeBusStrandBinding(strand()), *this, threadRoutes_, clock_, errorTelemetry_.reporter(),
                     std::move(dependencies.mediaRecoveryRelay), submissionProvenanceStore_),
      turns_(AgentRuntimeBusStrandBinding(strand()), *this,
             {.routes = threadRoutes_,
              .credentials = credentials_,
              .modelServices = threadModelServices_,
              .mediaRecovery = mediaRecovery_,
              .toolCalls = dynamicToolCalls_,
              .telemetry = turnTelemetry_,
              .observers = observers_,
              .provenanceLedger = turnSubmissionProvenanceLedger_,
              .provenanceStore = *submissionProvenanceStore_},
             std::move(dependencies.imageGenerationReferenceAuthorizer),
             std::move(dependencies.visionServiceSelection)),
      threadCommands_(AgentRuntimeBusStrandBinding(strand()), *this,
                      {.modelServices = threadModelServices_,
                       .prewarm = prewarm_,
                       .toolCalls = dynamicToolCalls_,
                       .errorTelemetry = errorTelemetry_},
                      std::move(dependencies.developerInstructions)) {}

AgentRuntimeBus::~AgentRuntimeBus() = default;

boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> AgentRuntimeBus::start(
    MacOSVadedAppServerProcess::BrowserRegistrationAction browserRegistration) {
  return onStrand([self = shared_from_this(), browserRegistration = std::move(browserRegistration)]() mutable
                  -> boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> {
    self->publishWorkAvailabilityNow(AgentRuntimeWorkAvailability::starting());
    auto identity = co_await self->supervisor_->sidecar().start(std::move(browserRegistration));
    if (!identity) co_return std::unexpected(std::move(identity.error()));
    const AgentRuntimeGeneration generation{identity->instanceID};
    self->switchRuntimeGeneration(generation);
    self->credentials_.forgetFlight();
    self->isStopping_ = false;
    self->eventPump_.start(self->weak_from_this());
    const auto state = co_await self->supervisor_->sidecar().state();
    if (self->runtimeGeneration_ == generation && state.kind() == VadedAppServerLifecycleState::Case::ready) {
      self->publishWorkAvailabilityNow(AgentRuntimeWorkAvailability::available());
      self->credentials_.start(generation, self->weak_from_this());
      co_return *identity;
    }
    // The started process, the event task and the generation stay for the caller's stop.
    if (state.kind() == VadedAppServerLifecycleState::Case::failed) {
      co_return std::unexpected(std::get<VadedAppServerFailure>(state.payload()));
    }
    co_return std::unexpected(
        VadedAppServerFailure::unexpectedFailure("runtime bus stopped accepting work during startup"));
  });
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> AgentRuntimeBus::stop(
    AgentRuntimeWorkAvailability whileDown) {
  return onStrand([self = shared_from_this(), whileDown = std::move(whileDown)]() mutable
                  -> boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> {
    self->isStopping_ = true;
    self->publishWorkAvailabilityNow(std::move(whileDown));
    co_await self->eventPump_.stop();
    self->switchRuntimeGeneration(std::nullopt);
    self->credentials_.end();
    co_await self->dynamicToolCalls_.releaseAll();
    co_await self->finishAllDeliveryChannels(AgentRuntimeDeliveryChannelFailure::runtimeStopped());
    co_await self->commands_.cancelSlotWaiters();
    co_return co_await self->supervisor_->sidecar().stop();
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::publishWorkAvailability(AgentRuntimeWorkAvailability availability) {
  return onStrand([self = shared_from_this(), availability = std::move(availability)]() mutable
                  -> boost::asio::awaitable<void> {
    self->publishWorkAvailabilityNow(std::move(availability));
    co_return;
  });
}

boost::asio::awaitable<std::shared_ptr<AgentRuntimeBus::WorkAvailabilityStream>>
AgentRuntimeBus::workAvailabilityUpdates() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::shared_ptr<WorkAvailabilityStream>> {
    co_return self->observers_.observeWorkAvailability();
  });
}

void AgentRuntimeBus::publishWorkAvailabilityNow(AgentRuntimeWorkAvailability availability) {
  observers_.publishWorkAvailability(std::move(availability));
}

void AgentRuntimeBus::switchRuntimeGeneration(std::optional<AgentRuntimeGeneration> generation) {
  if (runtimeGeneration_ == generation) return;
  // Routes stay, with their channels, pending work and subscriptions: only what a launch's recovery
  // and turn requests left on them goes.
  threadRoutes_.forgetLaunchWork();
  // Cancelled, each ends at its next wait without any relay command.
  mediaRecovery_.cancelAll();
  turnSubmissionProvenanceLedger_.clearGenerationState();
  prewarm_.endLaunch(weak_from_this());
  turnTelemetry_.forgetLaunch();
  auto ended = std::exchange(runtimeGeneration_, std::move(generation));
  // The end first, then the new generation; each to the turn-lifecycle observers, then the
  // conversation-list observers.
  if (ended) {
    observers_.publishTurnLifecycle(AgentRuntimeTurnLifecycleEvidence::generationUnavailable(ended), runtimeGeneration_);
    observers_.publishConversationListChange(AgentRuntimeConversationListChangeEvidence::generationUnavailable(ended),
                                             runtimeGeneration_);
  }
  if (runtimeGeneration_) {
    observers_.publishTurnLifecycle(AgentRuntimeTurnLifecycleEvidence::generationAvailable(*runtimeGeneration_),
                                    runtimeGeneration_);
    observers_.publishConversationListChange(
        AgentRuntimeConversationListChangeEvidence::generationAvailable(*runtimeGeneration_), runtimeGeneration_);
  }
}

boost::asio::awaitable<std::optional<AgentRuntimeGeneration>> AgentRuntimeBus::runtimeGeneration() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::optional<AgentRuntimeGeneration>> {
    co_return self->runtimeGeneration_;
  });
}

}  // namespace wayfern
