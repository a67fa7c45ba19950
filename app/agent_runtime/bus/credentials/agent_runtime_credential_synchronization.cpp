// Keeps the runtime's sign-in in step with the account: while a runtime generation runs, every newer
// access token is pushed with "account/login/start" and a cleared credential signs the runtime out
// with "account/logout". Pushes are deduplicated by the token's digest, ordered by its epoch and
// shared: at most one is in flight, and concurrent callers wait for it.
#include "app/agent_runtime/bus/credentials/agent_runtime_credential_synchronization.hpp"

#include <chrono>
#include <utility>


#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/spawned_task.hpp"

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

boost::asio::awaitable<bool> credentialTaskCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

}  // namespace

AgentRuntimeCredentialSynchronization::AgentRuntimeCredentialSynchronization(
    AgentRuntimeBusStrandBinding binding, AgentRuntimeCredentialHost& host, foundation::Clock& clock,
    std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider,
    std::optional<AgentRuntimeCorvaneAccounts> corvaneAccounts)
    : binding_(std::move(binding)),
      host_(host),
      clock_(clock),
      accessTokenProvider_(std::move(accessTokenProvider)),
      corvaneAccounts_(std::move(corvaneAccounts)) {}

const std::optional<AgentRuntimeSynchronizedCredential>& AgentRuntimeCredentialSynchronization::current() const {
  binding_.requireBusStrand();
  return synchronized_;
}

void AgentRuntimeCredentialSynchronization::start(const AgentRuntimeGeneration& generation,
                                                  std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  accessTokenUpdateTask_.reset();
  if (!accessTokenProvider_) return;
  accessTokenUpdateTask_.emplace(binding_.busStrand(), runAccessTokenUpdates(this, std::move(lifetime), generation));
}

boost::asio::awaitable<void> AgentRuntimeCredentialSynchronization::runAccessTokenUpdates(
    AgentRuntimeCredentialSynchronization* synchronization, std::weak_ptr<void> lifetime,
    AgentRuntimeGeneration generation) {
  // `synchronization` lives as long as its owner.
  std::shared_ptr<CorvaneAccessTokenProviding> provider;
  if (auto alive = lifetime.lock()) provider = synchronization->accessTokenProvider_;
  if (!provider) co_return;
  // Subscribed before the current token is read, so no change in between is lost.
  const auto updates = co_await provider->accessTokenUpdates();
  const auto current = co_await provider->currentCredential();
  CorvaneCredentialEpoch lastEpoch;
  bool force = true;
  {
    const auto alive = lifetime.lock();
    if (!alive || co_await credentialTaskCancelled() || synchronization->host_.runningGeneration() != generation) {
      co_return;
    }
    if (current && *current) {
      co_await synchronization->applyAccessTokenUpdate(CorvaneAccessTokenUpdate::established(**current), generation);
      lastEpoch = (*current)->epoch;
      force = false;
    }
  }
  for (;;) {
    auto update = co_await updates->next();
    if (!update) co_return;
    const auto alive = lifetime.lock();
    if (!alive || co_await credentialTaskCancelled() || synchronization->host_.runningGeneration() != generation) {
      co_return;
    }
    // The first change after a missing token counts whatever its epoch; later ones only when newer.
    if (force || lastEpoch < update->epoch()) {
      co_await synchronization->applyAccessTokenUpdate(*update, generation);
      lastEpoch = update->epoch();
    }
    force = false;
  }
}

boost::asio::awaitable<void> AgentRuntimeCredentialSynchronization::applyAccessTokenUpdate(
    CorvaneAccessTokenUpdate update, AgentRuntimeGeneration generation) {
  if (host_.runningGeneration() != generation || host_.isStopping() || co_await credentialTaskCancelled()) co_return;
  // A failure is dropped: the next newer update tries again.
  if (const auto* token = std::get_if<CorvaneAccessToken>(&update.payload())) {
    co_await host_.synchronizeAccessTokenCredential(*token);
  } else {
    co_await host_.signOutRuntimeAccount();
  }
}

boost::asio::awaitable<AgentRuntimeCredentialSynchronization::CredentialResult>
AgentRuntimeCredentialSynchronization::ensureSynchronized() {
  binding_.requireBusStrand();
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
  if (!accessTokenProvider_ || !host_.runningGeneration()) co_return CredentialResult{};
  const auto provider = accessTokenProvider_;
  // No token stored is a failure too: the runtime would take the user's work without their credential.
  auto current = co_await provider->currentAccessToken();
  if (!current) {
    co_return std::unexpected(
        AgentRuntimeBusFailure::corvaneAccount(CorvaneAccountServiceFailure::accessToken(std::move(current.error()))));
  }
  auto synchronized = co_await host_.synchronizeAccessTokenCredential(std::move(*current));
  // A newer token than the one read here is just as current.
  if (synchronized || synchronized.error().kind() == AgentRuntimeBusFailure::Case::credentialSuperseded) {
    co_return CredentialResult{};
  }
  co_return std::unexpected(AgentRuntimeBusFailure::credentialSynchronizationFailed(synchronized.error().diagnosticCode()));
}

void AgentRuntimeCredentialSynchronization::refreshAccountEvidence(std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  if (accountEvidenceRefreshRunning_ || !corvaneAccounts_) return;
  const auto* service = std::get_if<std::shared_ptr<CorvaneAccountServicing>>(&*corvaneAccounts_);
  if (!service) return;
  accountEvidenceRefreshRunning_ = true;
  foundation::spawnTask(binding_.busStrand(), runAccountEvidenceRefresh(this, std::move(lifetime), *service),
                        "account evidence refresh");
}

boost::asio::awaitable<void> AgentRuntimeCredentialSynchronization::runAccountEvidenceRefresh(
    AgentRuntimeCredentialSynchronization* synchronization, std::weak_ptr<void> lifetime,
    std::shared_ptr<CorvaneAccountServicing> service) {
  // The account service publishes the outcome to its own observers; a refusal (another account
  // operation runs) means that operation brings the news instead.
  (void)co_await service->refresh();
  if (const auto alive = lifetime.lock()) synchronization->accountEvidenceRefreshRunning_ = false;
}

boost::asio::awaitable<AgentRuntimeCredentialSynchronization::CredentialResult>
AgentRuntimeCredentialSynchronization::synchronize(CorvaneAccessToken token, std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  const auto running = host_.runningGeneration();
  if (!running) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  const auto candidate = AgentRuntimeSynchronizedCredential::of(*running, token);
  const auto deadline = clock_.continuousNow() + kAccountRequestTimeout;
  if (synchronized_ == candidate) co_return CredentialResult{};
  for (;;) {
    if (host_.isStopping() || co_await credentialTaskCancelled() || host_.runningGeneration() != candidate.generation) {
      co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    }
    const auto& pushed = synchronized_;
    if (pushed && pushed->generation == candidate.generation && pushed->epoch > candidate.epoch) {
      co_return std::unexpected(AgentRuntimeBusFailure::credentialSuperseded(candidate.epoch, pushed->epoch));
    }
    if (!flight_) {
      auto result = std::make_shared<foundation::SharedOutcome<CredentialResult>>();
      flight_ = Flight{foundation::Uuid::random(), candidate, result};
      // Owned through its result: it ends with its request, at the latest when the runtime stops.
      foundation::spawnTask(binding_.busStrand(), runFlight(this, lifetime, token, deadline, result),
                            "credential synchronisation flight");
    }
    // Ours or another caller's: either way the runtime holds that flight's token once it succeeds.
    const auto flight = *flight_;
    const auto result = co_await flight.result->wait();
    completeFlight(flight, result);
    if (!result) co_return result;
    if (synchronized_ == candidate) co_return CredentialResult{};
  }
}

boost::asio::awaitable<void> AgentRuntimeCredentialSynchronization::runFlight(
    AgentRuntimeCredentialSynchronization* synchronization, std::weak_ptr<void> lifetime, CorvaneAccessToken token,
    AgentRuntimeBusDeadline deadline, std::shared_ptr<foundation::SharedOutcome<CredentialResult>> result) {
  // Whatever ends the flight, its waiters get an answer.
  CredentialResult outcome = std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  try {
    // A bus already gone signs nothing in; one that is there stays until the push ends.
    if (auto alive = lifetime.lock()) outcome = co_await synchronization->performPush(std::move(token), deadline);
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    outcome = std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(AgentRuntimeMethod::accountLoginStart, true));
  }
  result->resolve(std::move(outcome));
}

boost::asio::awaitable<AgentRuntimeCredentialSynchronization::CredentialResult>
AgentRuntimeCredentialSynchronization::performPush(CorvaneAccessToken token, AgentRuntimeBusDeadline deadline) {
  const auto generation = host_.runningGeneration();
  auto first = co_await sendAccountLogin(token, deadline);
  if (first || !isRetriedLoginFailure(first.error()) || !accessTokenProvider_ || co_await credentialTaskCancelled()) {
    co_return first;
  }
  // The provider is asked again in a task of its own, so cancelling the flight ends the wait at once.
  foundation::OwnedTask<CorvaneAccessTokenProviding::CurrentCredential> read(
      binding_.busStrand(), [](std::shared_ptr<CorvaneAccessTokenProviding> provider)
                    -> boost::asio::awaitable<CorvaneAccessTokenProviding::CurrentCredential> {
        co_return co_await provider->currentCredential();
      }(accessTokenProvider_));
  const auto reread = co_await read.join();
  std::optional<CorvaneAccessToken> current;
  if (reread && *reread) current = **reread;
  // Only the same token is sent again: a newer one comes with its own push.
  if (current != token || co_await credentialTaskCancelled() || host_.runningGeneration() != generation) co_return first;
  co_return co_await sendAccountLogin(token, clock_.continuousNow() + kAccountRequestTimeout);
}

boost::asio::awaitable<AgentRuntimeCredentialSynchronization::CredentialResult>
AgentRuntimeCredentialSynchronization::sendAccountLogin(const CorvaneAccessToken& token,
                                                        AgentRuntimeBusDeadline deadline) {
  auto channel = co_await host_.openAccountChannel();
  if (!channel) co_return std::unexpected(std::move(channel.error()));
  const auto channelID = (*channel)->id();
  VadedJSONValue params(VadedJSONObject{{"type", "apiKey"}, {"apiKey", runtimeApiKey(token.rawValue)}});
  auto answer =
      co_await host_.sendAccountCommand(AgentRuntimeMethod::accountLoginStart, std::move(params), channelID, deadline);
  co_await host_.closeAccountChannel(channelID);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  co_return CredentialResult{};
}

void AgentRuntimeCredentialSynchronization::completeFlight(const Flight& flight, const CredentialResult& result) {
  if (!flight_ || flight_->id != flight.id) return;
  flight_.reset();
  if (!result || flight.credential.generation != host_.runningGeneration()) return;
  replace(flight.credential);
}

boost::asio::awaitable<AgentRuntimeCredentialSynchronization::CredentialResult>
AgentRuntimeCredentialSynchronization::settlePushInFlight() {
  binding_.requireBusStrand();
  while (flight_) {
    const auto flight = *flight_;
    const auto result = co_await flight.result->wait();
    completeFlight(flight, result);
    if (!result) co_return std::unexpected(result.error());
  }
  co_return CredentialResult{};
}

boost::asio::awaitable<AgentRuntimeCredentialSynchronization::SignOutResult>
AgentRuntimeCredentialSynchronization::signOut() {
  binding_.requireBusStrand();
  const auto signedInGeneration = host_.runningGeneration();
  if (!host_.acceptsWork()) {
    // Nothing to sign out once the process has ended; while it starts or stops, nothing can be.
    const auto state = co_await host_.runtimeState();
    if (host_.runningGeneration() != signedInGeneration || co_await credentialTaskCancelled()) {
      co_return std::unexpected(AgentRuntimeAccountSignOutFailure::runtimeUnavailable());
    }
    using StateCase = VadedAppServerLifecycleState::Case;
    if (state.kind() != StateCase::failed && state.kind() != StateCase::stopped) {
      co_return std::unexpected(AgentRuntimeAccountSignOutFailure::runtimeUnavailable());
    }
    replace(std::nullopt);
    co_return SignOutResult{};
  }
  if (flight_) {
    const auto flight = *flight_;
    completeFlight(flight, co_await flight.result->wait());
  }
  if (host_.runningGeneration() != signedInGeneration || host_.isStopping() || co_await credentialTaskCancelled()) {
    co_return std::unexpected(AgentRuntimeAccountSignOutFailure::runtimeUnavailable());
  }
  replace(std::nullopt);
  auto channel = co_await host_.openAccountChannel();
  if (!channel) co_return std::unexpected(AgentRuntimeAccountSignOutFailure::request(std::move(channel.error())));
  const auto channelID = (*channel)->id();
  auto answer = co_await host_.sendAccountCommand(AgentRuntimeMethod::accountLogout, nullptr, channelID,
                                                  clock_.continuousNow() + kAccountRequestTimeout);
  // A push that completed while the request ran is not the runtime's credential any more.
  if (answer && host_.runningGeneration() == signedInGeneration) replace(std::nullopt);
  co_await host_.closeAccountChannel(channelID);
  if (!answer) co_return std::unexpected(AgentRuntimeAccountSignOutFailure::request(std::move(answer.error())));
  co_return SignOutResult{};
}

void AgentRuntimeCredentialSynchronization::end() {
  binding_.requireBusStrand();
  accessTokenUpdateTask_.reset();
  // Its waiters still get its answer; its completion no longer applies to the bus.
  flight_.reset();
  replace(std::nullopt);
}

void AgentRuntimeCredentialSynchronization::forgetFlight() {
  binding_.requireBusStrand();
  flight_.reset();
}

void AgentRuntimeCredentialSynchronization::replace(std::optional<AgentRuntimeSynchronizedCredential> credential) {
  if (synchronized_ == credential) return;
  synchronized_ = std::move(credential);
  // Threads prepared under the earlier credential can no longer be handed out.
  host_.synchronizedCredentialChanged();
}

}  // namespace wayfern
