// Companion browser readiness: follows the runtime's lifecycle until it is ready, then has the
// runtime's process prepare the owned browser's source for the companion. Every outcome is a status
// object; nothing fails. A stopped companion's preparations are cancelled here too, and a failed
// attempt's evidence is handed to the process for the companion's browser turns.
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"
#include "app/agent_runtime/process/lifecycle/companion_preparation_diagnosis.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

// The status object that ends the wait, or nothing once the runtime is ready.
boost::asio::awaitable<std::optional<VadedJSONValue>> companionReadinessOutcome(VadedAppServerLifecycleStream& states) {
  using State = VadedAppServerLifecycleState::Case;
  bool starting = false;
  for (;;) {
    std::optional<VadedAppServerLifecycleState> state;
    try {
      state = co_await states.next();
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
      co_return companionPreparationDiagnosis("companionPreparationCancelled");
    }
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      co_return companionPreparationDiagnosis("companionPreparationCancelled");
    }
    if (!state) co_return companionPreparationDiagnosis("browserRuntimeLifecycleEnded");
    switch (state->kind()) {
      case State::validatingBundle:
      case State::launching:
      case State::initializing:
        starting = true;
        break;
      case State::ready:
        co_return std::nullopt;
      case State::stopping:
        co_return companionPreparationDiagnosis("runtimeStopping");
      case State::failed:
        co_return companionPreparationDiagnosis("browserRuntimePreparationFailed",
                                                std::get<VadedAppServerFailure>(state->payload()).plainText());
      case State::stopped:
        // A runtime that was down before anything started may still come up.
        if (starting) co_return companionPreparationDiagnosis("browserRuntimeStopped");
        break;
    }
  }
}

}  // namespace

boost::asio::awaitable<VadedJSONValue> AgentRuntimeBus::observeAppServerLifecycle(AgentCompanionSubmissionSource source) {
  return onStrand([self = shared_from_this(), source = std::move(source)]() mutable -> boost::asio::awaitable<VadedJSONValue> {
    co_return co_await self->core_->observeCompanionReadiness(std::move(source));
  });
}

boost::asio::awaitable<VadedJSONValue> AgentRuntimeBusCore::observeCompanionReadiness(
    AgentCompanionSubmissionSource source) {
  binding_.requireBusStrand();
  if (launch_.isStopping()) co_return companionPreparationDiagnosis("runtimeStopping");
  auto& sidecar = launch_.supervisor()->sidecar();
  // A slow reader sees the newest state, not every state.
  VadedAppServerLifecycleStream states(foundation::StreamBuffering::newestOnly());
  const auto observerID = foundation::Uuid::random();
  co_await sidecar.addLifecycleObserver(states.continuation(), observerID);
  auto outcome = co_await companionReadinessOutcome(states);
  co_await sidecar.removeLifecycleObserver(observerID);
  if (outcome) co_return std::move(*outcome);
  // Other bus work ran while the runtime came up: a stop may have begun meanwhile.
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state) || launch_.isStopping()) {
    co_return companionPreparationDiagnosis("companionPreparationInterrupted");
  }
  co_return co_await sidecar.prepareCompanionBrowser(std::move(source));
}

boost::asio::awaitable<void> AgentRuntimeBus::cancelCompanionBrowserPreparations(CompanionActivationID activationID) {
  return onStrand([self = shared_from_this(), activationID]() -> boost::asio::awaitable<void> {
    co_await self->core_->cancelCompanionPreparations(activationID);
  });
}

boost::asio::awaitable<void> AgentRuntimeBusCore::cancelCompanionPreparations(CompanionActivationID activationID) {
  binding_.requireBusStrand();
  const auto& supervisor = launch_.supervisor();
  if (!supervisor) co_return;
  co_await supervisor->sidecar().cancelCompanionPreparations(activationID);
}

boost::asio::awaitable<void> AgentRuntimeBus::registerPreparedCompanionSource(AgentCompanionSubmissionSource source,
                                                                         VadedJSONValue payload) {
  return onStrand([self = shared_from_this(), source = std::move(source),
                   payload = std::move(payload)]() mutable -> boost::asio::awaitable<void> {
    co_await self->core_->registerPreparedCompanionSource(std::move(source), std::move(payload));
  });
}

boost::asio::awaitable<void> AgentRuntimeBusCore::registerPreparedCompanionSource(AgentCompanionSubmissionSource source,
                                                                                  VadedJSONValue payload) {
  binding_.requireBusStrand();
  const auto& supervisor = launch_.supervisor();
  if (!supervisor || launch_.isStopping()) co_return;
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
  co_await supervisor->sidecar().registerPreparedCompanionSource(std::move(source), std::move(payload));
}

}  // namespace wayfern
