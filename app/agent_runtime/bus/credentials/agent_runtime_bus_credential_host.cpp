// The bus's entries for the runtime's sign-in, and what the core gives the owners that work with the
// runtime's credential: its synchronisation's entries and state, and the prewarmed threads a changed
// credential makes stale.
#include <type_traits>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

// The bus names the results in its own header, which does not include the synchronisation's.
static_assert(std::is_same_v<AgentRuntimeBus::CredentialResult, AgentRuntimeCredentialSynchronization::CredentialResult>);
static_assert(std::is_same_v<AgentRuntimeBus::SignOutResult, AgentRuntimeCredentialSynchronization::SignOutResult>);

boost::asio::awaitable<AgentRuntimeBus::CredentialResult> AgentRuntimeBus::synchronizeAccessTokenCredential(
    CorvaneAccessToken token) {
  return onStrand([self = shared_from_this(), token = std::move(token)]() mutable
                  -> boost::asio::awaitable<CredentialResult> {
    co_return co_await self->core_->synchronizeAccessTokenCredential(std::move(token));
  });
}

boost::asio::awaitable<AgentRuntimeBus::SignOutResult> AgentRuntimeBus::signOutRuntimeAccount() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<SignOutResult> {
    co_return co_await self->core_->signOutRuntimeAccount();
  });
}

boost::asio::awaitable<std::optional<AgentRuntimeSynchronizedCredential>> AgentRuntimeBus::synchronizedCredential() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::optional<AgentRuntimeSynchronizedCredential>> {
    co_return self->core_->credentials().current();
  });
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBusCore::synchronizeAccessTokenCredential(
    CorvaneAccessToken token) {
  binding_.requireBusStrand();
  co_return co_await credentials_.synchronize(std::move(token), lifetime_);
}

boost::asio::awaitable<std::expected<void, AgentRuntimeAccountSignOutFailure>>
AgentRuntimeBusCore::signOutRuntimeAccount() {
  binding_.requireBusStrand();
  co_return co_await credentials_.signOut();
}

void AgentRuntimeBusCore::synchronizedCredentialChanged() { prewarm_.discardAll(lifetime_); }

std::optional<AgentRuntimeSynchronizedCredential> AgentRuntimeBusCore::runtimeCredential() const {
  binding_.requireBusStrand();
  return credentials_.current();
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBusCore::ensureRuntimeCredential() {
  binding_.requireBusStrand();
  co_return co_await credentials_.ensureSynchronized();
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBusCore::settleCredentialPush() {
  binding_.requireBusStrand();
  co_return co_await credentials_.settlePushInFlight();
}

}  // namespace wayfern
