// Keeps the runtime's sign-in in step with the account: while a runtime generation runs, every newer
// access token is pushed with "account/login/start" and a cleared credential signs the runtime out
// with "account/logout". Pushes are deduplicated by the token's digest, ordered by its epoch and
// shared: at most one is in flight, and concurrent callers wait for it.
#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

constexpr auto kAccountRequestTimeout = std::chrono::seconds(10);

// A push that failed on the way may succeed with the same token once more.
bool isRetriedLoginFailure(const AgentRuntimeBusFailure& failure) {
  switch (failure.kind()) {
    case AgentRuntimeBusFailure::Case::transport:
    case AgentRuntimeBusFailure::Case::commandQueueFull:
    case AgentRuntimeBusFailure::Case::deadlineExceeded:
      return true;
    default:
      return false;
  }
}

boost::asio::awaitable<bool> currentTaskCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

}  // namespace

void AgentRuntimeBus::startAccessTokenSynchronization(const AgentRuntimeGeneration& generation) {
  accessTokenUpdateTask_.reset();
  if (!accessTokenProvider_) return;
  accessTokenUpdateTask_.emplace(strand(), runAccessTokenUpdates(weak_from_this(), generation));
}

boost::asio::awaitable<void> AgentRuntimeBus::runAccessTokenUpdates(std::weak_ptr<AgentRuntimeBus> bus,
                                                                    AgentRuntimeGeneration generation) {
  std::shared_ptr<CorvaneAccessTokenProviding> provider;
  if (auto alive = bus.lock()) provider = alive->accessTokenProvider_;
  if (!provider) co_return;
  // Subscribed before the current token is read, so no change in between is lost.
  const auto updates = co_await provider->accessTokenUpdates();
  const auto current = co_await provider->currentCredential();
  CorvaneCredentialEpoch lastEpoch;
  bool force = true;
  {
    const auto alive = bus.lock();
    if (!alive || co_await currentTaskCancelled() || alive->runtimeGeneration_ != generation) co_return;
    if (current && *current) {
      co_await alive->applyAccessTokenUpdate(CorvaneAccessTokenUpdate::established(**current), generation);
      lastEpoch = (*current)->epoch;
      force = false;
    }
  }
  for (;;) {
    auto update = co_await updates->next();
    if (!update) co_return;
    const auto alive = bus.lock();
    if (!alive || co_await currentTaskCancelled() || alive->runtimeGeneration_ != generation) co_return;
    // The first change after a missing token counts whatever its epoch; later ones only when newer.
    if (force || lastEpoch < update->epoch()) {
      co_await alive->applyAccessTokenUpdate(*update, generation);
      lastEpoch = update->epoch();
    }
    force = false;
  }
}

boost::asio::awaitable<void> AgentRuntimeBus::applyAccessTokenUpdate(CorvaneAccessTokenUpdate update,
                                                                     AgentRuntimeGeneration generation) {
  if (runtimeGeneration_ != generation || isStopping_ || co_await currentTaskCancelled()) co_return;
  // A failure is dropped: the next newer update tries again.
  if (const auto* token = std::get_if<CorvaneAccessToken>(&update.payload())) {
    co_await synchronizeAccessTokenCredential(*token);
  } else {
    co_await signOutRuntimeAccount();
  }
}

boost::asio::awaitable<AgentRuntimeBus::CredentialResult> AgentRuntimeBus::ensureAccountCredentialSynchronized() {
  if (corvaneAccounts_) {
    if (const auto* failure = std::get_if<CorvaneAccountCompositionFailure>(&*corvaneAccounts_)) {
      co_return std::unexpected(AgentRuntimeBusFailure::corvaneAccountsUnavailable(*failure));
    }
    // Only whether an account is active counts here; which one is the token's business.
    const auto service = std::get<std::shared_ptr<CorvaneAccountServicing>>(*corvaneAccounts_);
    if (auto active = co_await service->requireActiveAccount(); !active) {
      co_return std::unexpected(AgentRuntimeBusFailure::corvaneAccount(std::move(active.error())));
    }
  }
  // Without a token provider the runtime is never signed in, and without a runtime the send itself
  // reports it: neither has a credential to push.
  if (!accessTokenProvider_ || !runtimeGeneration_) co_return CredentialResult{};
  const auto provider = accessTokenProvider_;
  auto current = co_await provider->currentCredential();
  if (!current) {
    co_return std::unexpected(
        AgentRuntimeBusFailure::corvaneAccount(CorvaneAccountServiceFailure::accessToken(std::move(current.error()))));
  }
  // Signed out: the update loop signs the runtime out as well.
  if (!*current) co_return CredentialResult{};
  auto synchronized = co_await synchronizeAccessTokenCredential(std::move(**current));
  // A newer token than the one read here is just as current.
  if (synchronized || synchronized.error().kind() == AgentRuntimeBusFailure::Case::credentialSuperseded) {
    co_return CredentialResult{};
  }
  co_return std::unexpected(AgentRuntimeBusFailure::credentialSynchronizationFailed(synchronized.error().diagnosticCode()));
}

void AgentRuntimeBus::refreshCorvaneAccountEvidence() {
  requireOwnStrand();
  if (corvaneAccountEvidenceRefreshRunning_ || !corvaneAccounts_) return;
  const auto* service = std::get_if<std::shared_ptr<CorvaneAccountServicing>>(&*corvaneAccounts_);
  if (!service) return;
  corvaneAccountEvidenceRefreshRunning_ = true;
  boost::asio::co_spawn(strand(), runCorvaneAccountEvidenceRefresh(weak_from_this(), *service), boost::asio::detached);
}

boost::asio::awaitable<void> AgentRuntimeBus::runCorvaneAccountEvidenceRefresh(
    std::weak_ptr<AgentRuntimeBus> bus, std::shared_ptr<CorvaneAccountServicing> service) {
  // The account service publishes the outcome to its own observers; a refusal (another account
  // operation runs) means that operation brings the news instead.
  (void)co_await service->refresh();
  if (const auto alive = bus.lock()) alive->corvaneAccountEvidenceRefreshRunning_ = false;
}

boost::asio::awaitable<AgentRuntimeBus::CredentialResult> AgentRuntimeBus::synchronizeAccessTokenCredential(
    CorvaneAccessToken token) {
  return onStrand([self = shared_from_this(), token = std::move(token)]() -> boost::asio::awaitable<CredentialResult> {
    if (!self->runtimeGeneration_) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    const auto candidate = AgentRuntimeSynchronizedCredential::of(*self->runtimeGeneration_, token);
    const auto deadline = self->clock_.continuousNow() + kAccountRequestTimeout;
    if (self->synchronizedCredential_ == candidate) co_return CredentialResult{};
    for (;;) {
      if (self->isStopping_ || co_await currentTaskCancelled() || self->runtimeGeneration_ != candidate.generation) {
        co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
      }
      const auto& pushed = self->synchronizedCredential_;
      if (pushed && pushed->generation == candidate.generation && pushed->epoch > candidate.epoch) {
        co_return std::unexpected(AgentRuntimeBusFailure::credentialSuperseded(candidate.epoch, pushed->epoch));
      }
      if (!self->credentialSynchronizationFlight_) {
        auto result = std::make_shared<foundation::SharedOutcome<CredentialResult>>();
        self->credentialSynchronizationFlight_ = CredentialSynchronizationFlight{foundation::Uuid::random(), candidate, result};
        // Owned through its result: it ends with its request, at the latest when the runtime stops.
        boost::asio::co_spawn(self->strand(),
                              runCredentialSynchronizationFlight(self->weak_from_this(), token, deadline, result),
                              boost::asio::detached);
      }
      // Ours or another caller's: either way the runtime holds that flight's token once it succeeds.
      const auto flight = *self->credentialSynchronizationFlight_;
      const auto result = co_await flight.result->wait();
      self->completeCredentialSynchronizationFlight(flight, result);
      if (!result) co_return result;
      if (self->synchronizedCredential_ == candidate) co_return CredentialResult{};
    }
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::runCredentialSynchronizationFlight(
    std::weak_ptr<AgentRuntimeBus> bus, CorvaneAccessToken token, Deadline deadline,
    std::shared_ptr<foundation::SharedOutcome<CredentialResult>> result) {
  // Whatever ends the flight, its waiters get an answer.
  CredentialResult outcome = std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  try {
    // A bus already gone signs nothing in; one that is there stays until the push ends.
    if (auto alive = bus.lock()) outcome = co_await alive->performCredentialSynchronization(std::move(token), deadline);
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    outcome = std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(AgentRuntimeMethod::accountLoginStart, true));
  }
  result->resolve(std::move(outcome));
}

boost::asio::awaitable<AgentRuntimeBus::CredentialResult> AgentRuntimeBus::performCredentialSynchronization(
    CorvaneAccessToken token, Deadline deadline) {
  const auto generation = runtimeGeneration_;
  auto first = co_await sendAccountLogin(token, deadline);
  if (first || !isRetriedLoginFailure(first.error()) || !accessTokenProvider_ || co_await currentTaskCancelled()) {
    co_return first;
  }
  // The provider is asked again in a task of its own, so cancelling the flight ends the wait at once.
  foundation::OwnedTask<CorvaneAccessTokenProviding::CurrentCredential> read(
      strand(), [](std::shared_ptr<CorvaneAccessTokenProviding> provider)
                    -> boost::asio::awaitable<CorvaneAccessTokenProviding::CurrentCredential> {
        co_return co_await provider->currentCredential();
      }(accessTokenProvider_));
  const auto reread = co_await read.join();
  std::optional<CorvaneAccessToken> current;
  if (reread && *reread) current = **reread;
  // Only the same token is sent again: a newer one comes with its own push.
  if (current != token || co_await currentTaskCancelled() || runtimeGeneration_ != generation) co_return first;
  co_return co_await sendAccountLogin(token, clock_.continuousNow() + kAccountRequestTimeout);
}

boost::asio::awaitable<AgentRuntimeBus::CredentialResult> AgentRuntimeBus::sendAccountLogin(
    const CorvaneAccessToken& token, Deadline deadline) {
  auto channel = co_await openDeliveryChannel();
  if (!channel) co_return std::unexpected(std::move(channel.error()));
  VadedJSONValue params(VadedJSONObject{{"type", "apiKey"}, {"apiKey", runtimeApiKey(token.rawValue)}});
  auto answer = co_await sendCommand(AgentRuntimeMethod::accountLoginStart, std::move(params), (*channel)->id(),
                                     std::nullopt, deadline, std::nullopt);
  co_await closeDeliveryChannel((*channel)->id(), std::nullopt);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  co_return CredentialResult{};
}

void AgentRuntimeBus::completeCredentialSynchronizationFlight(const CredentialSynchronizationFlight& flight,
                                                              const CredentialResult& result) {
  if (!credentialSynchronizationFlight_ || credentialSynchronizationFlight_->id != flight.id) return;
  credentialSynchronizationFlight_.reset();
  if (!result || flight.credential.generation != runtimeGeneration_) return;
  replaceSynchronizedCredential(flight.credential);
}

boost::asio::awaitable<AgentRuntimeBus::SignOutResult> AgentRuntimeBus::signOutRuntimeAccount() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<SignOutResult> {
    const auto signedInGeneration = self->runtimeGeneration_;
    if (!self->acceptsWork_) {
      // Nothing to sign out once the process has ended; while it starts or stops, nothing can be.
      const auto state = co_await self->supervisor_->sidecar().state();
      if (self->runtimeGeneration_ != signedInGeneration || co_await currentTaskCancelled()) {
        co_return std::unexpected(AgentRuntimeAccountSignOutFailure::runtimeUnavailable());
      }
      using StateCase = VadedAppServerLifecycleState::Case;
      if (state.kind() != StateCase::failed && state.kind() != StateCase::stopped) {
        co_return std::unexpected(AgentRuntimeAccountSignOutFailure::runtimeUnavailable());
      }
      self->replaceSynchronizedCredential(std::nullopt);
      co_return SignOutResult{};
    }
    if (self->credentialSynchronizationFlight_) {
      const auto flight = *self->credentialSynchronizationFlight_;
      self->completeCredentialSynchronizationFlight(flight, co_await flight.result->wait());
    }
    if (self->runtimeGeneration_ != signedInGeneration || self->isStopping_ || co_await currentTaskCancelled()) {
      co_return std::unexpected(AgentRuntimeAccountSignOutFailure::runtimeUnavailable());
    }
    self->replaceSynchronizedCredential(std::nullopt);
    auto channel = co_await self->openDeliveryChannel();
    if (!channel) co_return std::unexpected(AgentRuntimeAccountSignOutFailure::request(std::move(channel.error())));
    auto answer = co_await self->sendCommand(AgentRuntimeMethod::accountLogout, nullptr, (*channel)->id(), std::nullopt,
                                             self->clock_.continuousNow() + kAccountRequestTimeout, std::nullopt);
    // A push that completed while the request ran is not the runtime's credential any more.
    if (answer && self->runtimeGeneration_ == signedInGeneration) self->replaceSynchronizedCredential(std::nullopt);
    co_await self->closeDeliveryChannel((*channel)->id(), std::nullopt);
    if (!answer) co_return std::unexpected(AgentRuntimeAccountSignOutFailure::request(std::move(answer.error())));
    co_return SignOutResult{};
  });
}

boost::asio::awaitable<std::optional<AgentRuntimeSynchronizedCredential>> AgentRuntimeBus::synchronizedCredential() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::optional<AgentRuntimeSynchronizedCredential>> {
    co_return self->synchronizedCredential_;
  });
}

void AgentRuntimeBus::endCredentialSynchronization() {
  accessTokenUpdateTask_.reset();
  // Its waiters still get its answer; its completion no longer applies to the bus.
  credentialSynchronizationFlight_.reset();
  replaceSynchronizedCredential(std::nullopt);
}

void AgentRuntimeBus::replaceSynchronizedCredential(std::optional<AgentRuntimeSynchronizedCredential> credential) {
  if (synchronizedCredential_ == credential) return;
  synchronizedCredential_ = std::move(credential);
  // Threads prepared under the earlier credential can no longer be handed out.
  discardAllPrewarmedThreads();
}

}  // namespace wayfern
