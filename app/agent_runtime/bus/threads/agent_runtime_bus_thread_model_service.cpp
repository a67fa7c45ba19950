// The bus's entries for the model service each thread runs on (AgentRuntimeThreadModelServices), and
// the VodiDUD service state a conversation shows, locked to its thread's service.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::ModelServiceResult> AgentRuntimeBus::resolveThreadModelService(
    ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<ModelServiceResult> {
    co_return co_await self->core_->modelServices().resolve(threadID);
  });
}

boost::asio::awaitable<AgentRuntimeBus::ModelServiceResult> AgentRuntimeBus::turnModelService(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<ModelServiceResult> {
    co_return co_await self->core_->modelServices().forTurn(threadID);
  });
}

boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> AgentRuntimeBus::resolveLegacyModelService(
    ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<ModelServiceResult> {
    co_return co_await self->core_->modelServices().resolveLegacy(threadID);
  });
}

boost::asio::awaitable<VodiDUDServiceSnapshot> AgentRuntimeBus::applyThreadModelService(
    VodiDUDServiceSnapshot snapshot, std::optional<ThreadID> threadID) {
  return onStrand([self = shared_from_this(), snapshot = std::move(snapshot),
                   threadID = std::move(threadID)]() mutable -> boost::asio::awaitable<VodiDUDServiceSnapshot> {
    if (!threadID) co_return snapshot;
    co_return co_await self->core_->applyThreadModelService(std::move(snapshot), std::move(*threadID));
  });
}

boost::asio::awaitable<VodiDUDServiceSnapshot> AgentRuntimeBusCore::applyThreadModelService(
    VodiDUDServiceSnapshot snapshot, ThreadID threadID) {
  binding_.requireBusStrand();
  const auto resolved = co_await modelServices_.resolve(threadID);
  snapshot.conversationServiceLocked = true;
  if (resolved) {
    for (const auto service : {ModelService::corvane, ModelService::vodidud}) {
      if (*resolved != rawValue(service)) continue;
      snapshot.selectedService = service;
      snapshot.requestedService.reset();
      snapshot.routeSynchronized = launch_.acceptsWork();
      co_return snapshot;
    }
  }
  // "mixed" and the like name themselves; a record that cannot be read or written is unavailable.
  snapshot.conversationServiceIssue = resolved ? *resolved : std::string("recordUnavailable");
  snapshot.routeSynchronized = false;
  co_return snapshot;
}

}  // namespace wayfern
