#pragma once
// MacOSCorvaneCredentialBroker: the one owner of the account credential while the application runs.
// It hands out access tokens stamped with the credential epoch, refreshes a token that expires within
// a minute (one refresh in flight, shared by every caller that needs it), accepts the credential of a
// sign-in, clears it at sign-out, deletes it when the service rejects the token of the current epoch,
// and publishes every change to the access-token observers. The keychain holds the credential; this
// object caches it.
//
// An actor: its state lives on its strand. Keychain calls block, so they run on a thread of the
// broker's own, one at a time and in call order (see keychain_turns.hpp); the strand stays free.
//
// A refresh answer is taken only while the epoch is the one the refresh started under: a sign-out or
// a new sign-in meanwhile wins, and the callers waiting for the refresh are answered from the state
// that won instead.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/account/account_client/corvane_client.hpp"
#include "app/account/account_client/corvane_credential.hpp"
#include "app/shared_values/account/corvane_access_token_providing.hpp"
#include "app/account/credential_broker/corvane_credential_storing.hpp"
#include "app/account/credential_broker/keychain_turns.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class MacOSCorvaneCredentialBroker final : public foundation::Actor,
                                           public CorvaneAccessTokenProviding,
                                           public std::enable_shared_from_this<MacOSCorvaneCredentialBroker> {
 public:
  using CredentialResult = std::expected<CorvaneCredential, CorvaneCredentialFailure>;
  using EpochResult = std::expected<CorvaneCredentialEpoch, CorvaneCredentialFailure>;
  // None when the epoch given was no longer current.
  using ClearResult = std::expected<std::optional<CorvaneCredentialEpoch>, CorvaneCredentialFailure>;
  // The credential current before the removal, or the failure reading it gave.
  using RemoveResult = std::expected<CredentialResult, CorvaneCredentialFailure>;
  // Whole seconds since 1970-01-01 UTC.
  using UnixTime = std::function<std::int64_t()>;

  // A token expiring within this many seconds is refreshed first.
  static constexpr std::int64_t kRefreshMarginSeconds = 60;

  MacOSCorvaneCredentialBroker(const boost::asio::any_io_executor& executor,
                               std::shared_ptr<CorvaneCredentialStoring> store, std::shared_ptr<CorvaneClient> client,
                               UnixTime unixTime = systemUnixTime);

  boost::asio::awaitable<AccessTokenResult> currentAccessToken() override;
  boost::asio::awaitable<std::shared_ptr<UpdateStream>> accessTokenUpdates() override;
  boost::asio::awaitable<CorvaneCredentialInvalidationReport> invalidateCredential(
      CorvaneCredentialEpoch epoch, CorvaneCredentialInvalidation invalidation) override;

  // The credential itself, usable (refreshed if needed).
  boost::asio::awaitable<CredentialResult> usableCredential();

  // For the native sign-in. Stores the credential and makes it current under the next epoch.
  boost::asio::awaitable<EpochResult> acceptCredential(CorvaneCredential credential);
  // Deletes the credential only while `ifCurrentEpoch` is current.
  boost::asio::awaitable<ClearResult> clearCredential(CorvaneCredentialEpoch ifCurrentEpoch);
  // Sign-out: deletes whatever is stored.
  boost::asio::awaitable<RemoveResult> removeCredential();

  static std::int64_t systemUnixTime();

 private:
  struct RejectedCredential {
    CorvaneCredentialEpoch epoch;
    CorvaneCredentialInvalidation invalidation;
  };
  // None when the epoch moved while the refresh ran: its answer was dropped.
  using RefreshOutcome = std::optional<CredentialResult>;

  boost::asio::awaitable<CredentialResult> obtainUsableCredential();
  void startRefresh(std::string refreshToken);
  boost::asio::awaitable<void> runRefresh(std::shared_ptr<MacOSCorvaneCredentialBroker> self, std::string refreshToken, CorvaneCredentialEpoch startEpoch,
                                          std::shared_ptr<foundation::SharedOutcome<RefreshOutcome>> outcome);
  // Within a keychain turn.
  boost::asio::awaitable<EpochResult> acceptWithinTurn(CorvaneCredential credential);
  boost::asio::awaitable<CorvaneCredentialInvalidationReport> invalidateWithinTurn(
      CorvaneCredentialEpoch epoch, CorvaneCredentialInvalidation invalidation);
  // The store's calls, on the keychain thread.
  boost::asio::awaitable<CredentialResult> loadStored();
  boost::asio::awaitable<std::expected<void, CorvaneCredentialFailure>> saveStored(CorvaneCredential credential);
  boost::asio::awaitable<std::expected<void, CorvaneCredentialFailure>> deleteStored();
  // Advances the epoch after a deletion and tells the observers.
  void markCleared(std::optional<CorvaneCredentialInvalidationReason> reason);
  void publish(const CorvaneAccessTokenUpdate& update);

  const std::shared_ptr<CorvaneCredentialStoring> store_;
  const std::shared_ptr<CorvaneClient> client_;
  const UnixTime unixTime_;
  // Strand only, from here on.
  std::optional<CorvaneCredential> cachedCredential_;
  std::shared_ptr<foundation::SharedOutcome<RefreshOutcome>> credentialRefresh_;
  std::optional<foundation::OwnedTask<void>> refreshTask_;
  CorvaneCredentialEpoch runtimeEpoch_;
  std::optional<RejectedCredential> rejectedCredential_;
  std::map<foundation::Uuid, std::weak_ptr<UpdateStream>> runtimeObservers_;
  KeychainTurns keychainTurns_;
  // Last: its destructor waits for a keychain call under way.
  foundation::BlockingExecutor keychainThread_{1};
};

}  // namespace wayfern
