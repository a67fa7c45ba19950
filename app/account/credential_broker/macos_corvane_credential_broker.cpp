#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"

#include <chrono>
#include <utility>

#include "app/account/credential_broker/corvane_client_failure_reporting.hpp"

namespace wayfern {

MacOSCorvaneCredentialBroker::MacOSCorvaneCredentialBroker(const boost::asio::any_io_executor& executor,
                                                           std::shared_ptr<CorvaneCredentialStoring> store,
                                                           std::shared_ptr<CorvaneClient> client, UnixTime unixTime)
    : Actor(executor), store_(std::move(store)), client_(std::move(client)), unixTime_(std::move(unixTime)) {}

std::int64_t MacOSCorvaneCredentialBroker::systemUnixTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

boost::asio::awaitable<CorvaneAccessTokenProviding::AccessTokenResult>
MacOSCorvaneCredentialBroker::currentAccessToken() {
  return onStrand([this]() -> boost::asio::awaitable<AccessTokenResult> {
    auto usable = co_await obtainUsableCredential();
    if (!usable) co_return std::unexpected(CorvaneAccessTokenFailure::credential(std::move(usable.error())));
    if (rejectedCredential_ && rejectedCredential_->epoch == runtimeEpoch_) {
      co_return std::unexpected(CorvaneAccessTokenFailure::authenticationNotAccepted(rejectedCredential_->invalidation));
    }
    co_return CorvaneAccessToken{std::move(usable->accessToken), runtimeEpoch_};
  });
}

boost::asio::awaitable<MacOSCorvaneCredentialBroker::CredentialResult> MacOSCorvaneCredentialBroker::usableCredential() {
  return onStrand([this]() -> boost::asio::awaitable<CredentialResult> { co_return co_await obtainUsableCredential(); });
}

boost::asio::awaitable<MacOSCorvaneCredentialBroker::CredentialResult>
MacOSCorvaneCredentialBroker::obtainUsableCredential() {
  requireOwnStrand();
  for (;;) {
    if (const auto refresh = credentialRefresh_) {
      auto outcome = co_await refresh->wait();
      if (outcome) co_return std::move(*outcome);
      continue;  // dropped: answer from the state that replaced it
    }
    if (!cachedCredential_) {
      const auto turn = co_await keychainTurns_.enter();
      if (cachedCredential_) continue;
      auto loaded = co_await loadStored();
      if (!loaded) co_return std::unexpected(std::move(loaded.error()));
      cachedCredential_ = std::move(*loaded);
      continue;  // a refresh may have started meanwhile
    }
    const CorvaneCredential& credential = *cachedCredential_;
    if (!credential.expiresAtUnixSeconds) co_return credential;
    if (unixTime_() + kRefreshMarginSeconds < *credential.expiresAtUnixSeconds) co_return credential;
    if (!credential.refreshToken || !credential.refreshExpiresAtUnixSeconds ||
        unixTime_() >= *credential.refreshExpiresAtUnixSeconds) {
      co_return std::unexpected(CorvaneCredentialFailure::refreshRequiredButUnavailable());
    }
    startRefresh(*credential.refreshToken);
  }
}

void MacOSCorvaneCredentialBroker::startRefresh(std::string refreshToken) {
  requireOwnStrand();
  credentialRefresh_ = std::make_shared<foundation::SharedOutcome<RefreshOutcome>>();
  // Owned by the broker, so a caller that stops waiting does not stop the refresh.
  // It holds the broker until it ends, at the latest with the client's time-out.
  refreshTask_.emplace(strand(), runRefresh(shared_from_this(), std::move(refreshToken), runtimeEpoch_, credentialRefresh_));
}

boost::asio::awaitable<void> MacOSCorvaneCredentialBroker::runRefresh(
    std::shared_ptr<MacOSCorvaneCredentialBroker> self, std::string refreshToken, CorvaneCredentialEpoch startEpoch,
    std::shared_ptr<foundation::SharedOutcome<RefreshOutcome>> outcome) {
  (void)self;
  RefreshOutcome result;
  auto answer = co_await client_->refresh(std::move(refreshToken));
  if (!answer) {
    const CorvaneClientFailure& failure = answer.error();
    recordUnreportedClientFailure(failure, "refreshCredential");
    if (const auto evidence = failure.evidence()) {
      if (auto invalidation = CorvaneCredentialInvalidation::fromEvidence(*evidence)) {
        const auto turn = co_await keychainTurns_.enter();
        co_await invalidateWithinTurn(startEpoch, std::move(*invalidation));
      }
    }
    result = CredentialResult(std::unexpected(CorvaneCredentialFailure::refreshFailed(failure)));
  } else if (!answer->credential) {
    result = CredentialResult(std::unexpected(CorvaneCredentialFailure::refreshRequiredButUnavailable()));
  } else {
    const auto turn = co_await keychainTurns_.enter();
    // A sign-out or another sign-in since the start wins: the old account's credential is not revived.
    if (runtimeEpoch_ == startEpoch) {
      auto accepted = co_await acceptWithinTurn(*answer->credential);
      result = accepted ? CredentialResult(std::move(*answer->credential))
                        : CredentialResult(std::unexpected(std::move(accepted.error())));
    }
  }
  if (credentialRefresh_ == outcome) credentialRefresh_.reset();
  outcome->resolve(std::move(result));
}

boost::asio::awaitable<std::shared_ptr<CorvaneAccessTokenProviding::UpdateStream>>
MacOSCorvaneCredentialBroker::accessTokenUpdates() {
  return onStrand([this]() -> boost::asio::awaitable<std::shared_ptr<UpdateStream>> {
    auto stream = std::make_shared<UpdateStream>(foundation::StreamBuffering::all());
    runtimeObservers_.emplace(foundation::Uuid::random(), stream);
    const bool rejected = rejectedCredential_ && rejectedCredential_->epoch == runtimeEpoch_;
    if (cachedCredential_ && !rejected) {
      stream->yield(CorvaneAccessTokenUpdate::established({cachedCredential_->accessToken, runtimeEpoch_}));
    }
    co_return stream;
  });
}

boost::asio::awaitable<CorvaneCredentialInvalidationReport> MacOSCorvaneCredentialBroker::invalidateCredential(
    CorvaneCredentialEpoch epoch, CorvaneCredentialInvalidation invalidation) {
  // Through an optional: a spawned body's value must be default-constructible.
  // The body is made apart from its await (g++ 12 would destroy the lambda twice).
  auto answering = onStrand([this, epoch, invalidation = std::move(invalidation)]() mutable
                            -> boost::asio::awaitable<std::optional<CorvaneCredentialInvalidationReport>> {
    const auto turn = co_await keychainTurns_.enter();
    co_return co_await invalidateWithinTurn(epoch, std::move(invalidation));
  });
  auto report = co_await std::move(answering);
  co_return std::move(*report);
}

boost::asio::awaitable<CorvaneCredentialInvalidationReport> MacOSCorvaneCredentialBroker::invalidateWithinTurn(
    CorvaneCredentialEpoch epoch, CorvaneCredentialInvalidation invalidation) {
  requireOwnStrand();
  if (epoch != runtimeEpoch_) co_return CorvaneCredentialInvalidationReport::ignoredStaleEpoch();
  if (rejectedCredential_ && rejectedCredential_->epoch == epoch) {
    co_return CorvaneCredentialInvalidationReport::ignoredAlreadyRejected();
  }
  const auto reason = invalidation.reason;
  rejectedCredential_ = RejectedCredential{epoch, std::move(invalidation)};
  if (!runtimeEpoch_.advanced()) {
    co_return CorvaneCredentialInvalidationReport::invalidationFailed(CorvaneCredentialFailure::runtimeEpochExhausted());
  }
  auto deleted = co_await deleteStored();
  if (!deleted) co_return CorvaneCredentialInvalidationReport::invalidationFailed(std::move(deleted.error()));
  markCleared(reason);
  co_return CorvaneCredentialInvalidationReport::credentialInvalidated(runtimeEpoch_);
}

boost::asio::awaitable<MacOSCorvaneCredentialBroker::EpochResult> MacOSCorvaneCredentialBroker::acceptCredential(
    CorvaneCredential credential) {
  return onStrand([this, credential = std::move(credential)]() mutable -> boost::asio::awaitable<EpochResult> {
    const auto turn = co_await keychainTurns_.enter();
    co_return co_await acceptWithinTurn(std::move(credential));
  });
}

boost::asio::awaitable<MacOSCorvaneCredentialBroker::EpochResult> MacOSCorvaneCredentialBroker::acceptWithinTurn(
    CorvaneCredential credential) {
  requireOwnStrand();
  const auto next = runtimeEpoch_.advanced();
  if (!next) co_return std::unexpected(CorvaneCredentialFailure::runtimeEpochExhausted());
  auto saved = co_await saveStored(credential);
  if (!saved) co_return std::unexpected(std::move(saved.error()));
  runtimeEpoch_ = *next;
  rejectedCredential_.reset();
  publish(CorvaneAccessTokenUpdate::established({credential.accessToken, runtimeEpoch_}));
  cachedCredential_ = std::move(credential);
  co_return runtimeEpoch_;
}

boost::asio::awaitable<MacOSCorvaneCredentialBroker::ClearResult> MacOSCorvaneCredentialBroker::clearCredential(
    CorvaneCredentialEpoch ifCurrentEpoch) {
  return onStrand([this, ifCurrentEpoch]() -> boost::asio::awaitable<ClearResult> {
    const auto turn = co_await keychainTurns_.enter();
    if (ifCurrentEpoch != runtimeEpoch_) co_return std::optional<CorvaneCredentialEpoch>();
    if (!runtimeEpoch_.advanced()) co_return std::unexpected(CorvaneCredentialFailure::runtimeEpochExhausted());
    auto deleted = co_await deleteStored();
    if (!deleted) co_return std::unexpected(std::move(deleted.error()));
    markCleared(std::nullopt);
    co_return std::optional<CorvaneCredentialEpoch>(runtimeEpoch_);
  });
}

boost::asio::awaitable<MacOSCorvaneCredentialBroker::RemoveResult> MacOSCorvaneCredentialBroker::removeCredential() {
  return onStrand([this]() -> boost::asio::awaitable<RemoveResult> {
    const auto turn = co_await keychainTurns_.enter();
    CredentialResult prior = std::unexpected(CorvaneCredentialFailure::unavailable());
    if (cachedCredential_) {
      prior = *cachedCredential_;
    } else {
      prior = co_await loadStored();  // read, not cached: it is about to go
    }
    if (!runtimeEpoch_.advanced()) co_return std::unexpected(CorvaneCredentialFailure::runtimeEpochExhausted());
    auto deleted = co_await deleteStored();
    if (!deleted) co_return std::unexpected(std::move(deleted.error()));
    markCleared(std::nullopt);
    co_return RemoveResult(std::in_place, std::move(prior));
  });
}

// Each call is made apart from its await (see blocking_executor.hpp).
boost::asio::awaitable<MacOSCorvaneCredentialBroker::CredentialResult> MacOSCorvaneCredentialBroker::loadStored() {
  auto loading = keychainThread_.run([store = store_] { return store->loadCredential(); });
  co_return co_await std::move(loading);
}

boost::asio::awaitable<std::expected<void, CorvaneCredentialFailure>> MacOSCorvaneCredentialBroker::saveStored(
    CorvaneCredential credential) {
  auto saving = keychainThread_.run([store = store_, credential = std::move(credential)] {
    return store->saveCredential(credential);
  });
  co_return co_await std::move(saving);
}

boost::asio::awaitable<std::expected<void, CorvaneCredentialFailure>> MacOSCorvaneCredentialBroker::deleteStored() {
  auto deleting = keychainThread_.run([store = store_] { return store->deleteCredential(); });
  co_return co_await std::move(deleting);
}

void MacOSCorvaneCredentialBroker::markCleared(std::optional<CorvaneCredentialInvalidationReason> reason) {
  requireOwnStrand();
  runtimeEpoch_ = *runtimeEpoch_.advanced();
  cachedCredential_.reset();
  rejectedCredential_.reset();
  publish(CorvaneAccessTokenUpdate::cleared(runtimeEpoch_, std::move(reason)));
}

void MacOSCorvaneCredentialBroker::publish(const CorvaneAccessTokenUpdate& update) {
  std::erase_if(runtimeObservers_, [&update](auto& entry) {
    const auto stream = entry.second.lock();
    return !stream || stream->yield(update) == foundation::YieldResult::streamFinished;
  });
}

}  // namespace wayfern
