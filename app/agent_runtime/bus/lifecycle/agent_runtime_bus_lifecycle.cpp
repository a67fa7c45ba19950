// The bus's start and stop, its work availability and the switch between runtime generations, and
// the supervisor it was composed with.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"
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

// The conversations share the bus's provenance store, so one it keeps of its own is made here.
AgentRuntimeBus::Dependencies withProvenanceStore(AgentRuntimeBus::Dependencies dependencies) {
  auto& store = dependencies.conversationShares.submissionProvenanceStore;
  if (!store) store = std::make_shared<AgentSubmissionProvenanceStore>(AgentRuntimeBus::maximumProvenanceRecordCount);
  return dependencies;
}

}  // namespace

std::shared_ptr<AgentRuntimeBus> AgentRuntimeBus::create(const boost::asio::any_io_executor& executor,
                                                         Dependencies dependencies) {
  auto bus = std::make_shared<AgentRuntimeBus>(ConstructionToken{}, executor,
                                               withProvenanceStore(checked(std::move(dependencies))));
  bus->core_->bindLifetime(bus);
  return bus;
}

AgentRuntimeBus::AgentRuntimeBus(ConstructionToken, const boost::asio::any_io_executor& executor,
                                 Dependencies dependencies)
    : Actor(executor),
      conversationShares_(dependencies.conversationShares),
      core_(std::make_unique<AgentRuntimeBusCore>(AgentRuntimeBusStrandBinding(strand()), executor,
                                                  std::move(dependencies), maximumProvenanceRecordCount)) {}

AgentRuntimeBus::~AgentRuntimeBus() = default;

const std::shared_ptr<AgentRuntimeSupervisor>& AgentRuntimeBus::supervisor() const {
  return core_->launch().supervisor();
}

boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> AgentRuntimeBus::start(
    MacOSVadedAppServerProcess::BrowserRegistrationAction browserRegistration) {
  return onStrand([self = shared_from_this(), browserRegistration = std::move(browserRegistration)]() mutable
                  -> boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> {
    co_return co_await self->core_->start(std::move(browserRegistration));
  });
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> AgentRuntimeBus::stop(
    AgentRuntimeWorkAvailability whileDown) {
  return onStrand([self = shared_from_this(), whileDown = std::move(whileDown)]() mutable
                  -> boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> {
    co_return co_await self->core_->stop(std::move(whileDown));
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::publishWorkAvailability(AgentRuntimeWorkAvailability availability) {
  return onStrand([self = shared_from_this(), availability = std::move(availability)]() mutable
                  -> boost::asio::awaitable<void> {
    self->core_->launch().observers().publishWorkAvailability(std::move(availability));
    co_return;
  });
}

boost::asio::awaitable<std::shared_ptr<AgentRuntimeBus::WorkAvailabilityStream>>
AgentRuntimeBus::workAvailabilityUpdates() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::shared_ptr<WorkAvailabilityStream>> {
    co_return self->core_->launch().observers().observeWorkAvailability();
  });
}

boost::asio::awaitable<std::optional<AgentRuntimeGeneration>> AgentRuntimeBus::runtimeGeneration() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::optional<AgentRuntimeGeneration>> {
    co_return self->core_->launch().generation();
  });
}

boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> AgentRuntimeBusCore::start(
    MacOSVadedAppServerProcess::BrowserRegistrationAction browserRegistration) {
  binding_.requireBusStrand();
  auto& observers = launch_.observers();
  observers.publishWorkAvailability(AgentRuntimeWorkAvailability::starting());
  auto identity = co_await launch_.supervisor()->sidecar().start(std::move(browserRegistration));
  if (!identity) co_return std::unexpected(std::move(identity.error()));
  const AgentRuntimeGeneration generation{identity->instanceID};
  switchRuntimeGeneration(generation);
  credentials_.forgetFlight();
  launch_.setStopping(false);
  launch_.eventPump().start(lifetime_);
  const auto state = co_await launch_.supervisor()->sidecar().state();
  if (launch_.generation() == generation && state.kind() == VadedAppServerLifecycleState::Case::ready) {
    observers.publishWorkAvailability(AgentRuntimeWorkAvailability::available());
    credentials_.start(generation, lifetime_);
    co_return *identity;
  }
  // The started process, the event task and the generation stay for the caller's stop.
  if (state.kind() == VadedAppServerLifecycleState::Case::failed) {
    co_return std::unexpected(std::get<VadedAppServerFailure>(state.payload()));
  }
  co_return std::unexpected(VadedAppServerFailure::unexpectedFailure("runtime bus stopped accepting work during startup"));
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> AgentRuntimeBusCore::stop(
    AgentRuntimeWorkAvailability whileDown) {
  binding_.requireBusStrand();
  launch_.setStopping(true);
  launch_.observers().publishWorkAvailability(std::move(whileDown));
  co_await launch_.eventPump().stop();
  switchRuntimeGeneration(std::nullopt);
  credentials_.end();
  co_await toolCalls_.releaseAll();
  // No turn of the stopped runtime goes on: the images authorised for them are withdrawn.
  turns_.revokeImageReferences();
  co_await finishAllDeliveryChannels(AgentRuntimeDeliveryChannelFailure::runtimeStopped());
  co_await commands_.cancelSlotWaiters();
  co_return co_await launch_.supervisor()->sidecar().stop();
}

void AgentRuntimeBusCore::switchRuntimeGeneration(std::optional<AgentRuntimeGeneration> generation) {
  if (launch_.generation() == generation) return;
  // Routes stay, with their channels, pending work and subscriptions: only what a launch's recovery
  // and turn requests left on them goes.
  routes_.forgetLaunchWork();
  // Cancelled, each ends at its next wait without any relay command.
  mediaRecovery_.cancelAll();
  records_.forgetLaunch();
  prewarm_.endLaunch(lifetime_);
  launch_.switchGeneration(std::move(generation));
}

std::optional<AgentRuntimeGeneration> AgentRuntimeBusCore::runningGeneration() const { return launch_.generation(); }

bool AgentRuntimeBusCore::isStopping() const { return launch_.isStopping(); }

bool AgentRuntimeBusCore::acceptsWork() const { return launch_.acceptsWork(); }

boost::asio::awaitable<VadedAppServerLifecycleState> AgentRuntimeBusCore::runtimeState() {
  co_return co_await launch_.supervisor()->sidecar().state();
}

}  // namespace wayfern
