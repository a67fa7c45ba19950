// The bus's entries for the runtime's sign-in, and what it gives its credential synchronisation: its
// launch state, its own command path for the account requests, and the prewarmed threads a changed
// credential makes stale.
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::CredentialResult> AgentRuntimeBus::synchronizeAccessTokenCredential(
    CorvaneAccessToken token) {
  return onStrand([self = shared_from_this(), token = std::move(token)]() mutable
                  -> boost::asio::awaitable<CredentialResult> {
    co_return co_await self->credentials_.synchronize(std::move(token), self->weak_from_this());
  });
}

boost::asio::awaitable<AgentRuntimeBus::SignOutResult> AgentRuntimeBus::signOutRuntimeAccount() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<SignOutResult> {
    co_return co_await self->credentials_.signOut();
  });
}

boost::asio::awaitable<std::optional<AgentRuntimeSynchronizedCredential>> AgentRuntimeBus::synchronizedCredential() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::optional<AgentRuntimeSynchronizedCredential>> {
    co_return self->credentials_.current();
  });
}

bool AgentRuntimeBus::isStopping() const {
  requireOwnStrand();
  return isStopping_;
}

bool AgentRuntimeBus::acceptsWork() const { return observers_.acceptsWork(); }

boost::asio::awaitable<VadedAppServerLifecycleState> AgentRuntimeBus::runtimeState() {
  co_return co_await supervisor_->sidecar().state();
}

boost::asio::awaitable<AgentRuntimeChannelResult> AgentRuntimeBus::openAccountChannel() {
  co_return co_await openDeliveryChannel();
}

boost::asio::awaitable<AgentRuntimeCommandResult> AgentRuntimeBus::sendAccountCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID channelID, Deadline deadline) {
  co_return co_await sendCommand(method, std::move(params), channelID, std::nullopt, deadline, std::nullopt);
}

boost::asio::awaitable<void> AgentRuntimeBus::closeAccountChannel(AgentRuntimeDeliveryChannelID channelID) {
  co_await closeDeliveryChannel(channelID, std::nullopt);
}

void AgentRuntimeBus::synchronizedCredentialChanged() { prewarm_.discardAll(weak_from_this()); }

}  // namespace wayfern
