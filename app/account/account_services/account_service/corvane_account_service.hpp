#pragma once
// CorvaneAccountService: the one owner of the user's account inside the application. It signs in
// (through the native authenticator), refreshes the account's profile, membership and usage, signs
// out, hands out the access token, and publishes every change of its CorvaneAccountState to any
// number of observers, each of which sees every state in order.
//
// An actor. One operation at a time (sign-in, refresh, sign-out): a second one fails at once with
// `operationInProgress`; nothing is queued. Operations re-check after each wait what they depend on:
// the active sign-in attempt, and the invalidation marker, which is replaced whenever the credential
// broker reports that the credential went away behind the service's back.
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/account/account_client/corvane_client.hpp"
#include "app/account/account_client/corvane_native_login_locale.hpp"
#include "app/account/account_client/corvane_remote_sign_out_failure.hpp"
#include "app/shared_values/account/corvane_account_operation.hpp"
#include "app/shared_values/account/corvane_account_servicing.hpp"
#include "app/account/account_services/corvane_account_state.hpp"
#include "app/account/account_services/corvane_sign_in_cancellation_result.hpp"
#include "app/account/account_services/observer_sinks.hpp"
#include "app/shared_values/account/corvane_access_token_providing.hpp"
#include "app/account/credential_broker/corvane_device_identifier_providing.hpp"
#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"
#include "foundation/concurrency/observer_stream.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

using CorvaneAccountStateStream = foundation::ObserverStream<CorvaneAccountState>;

class CorvaneAccountService final : public CorvaneAccountServicing,
                                    public foundation::Actor,
                                    public std::enable_shared_from_this<CorvaneAccountService> {
  struct ConstructionToken {};

 public:
  using Failure = CorvaneAccountServiceFailure;
  template <typename T>
  using Result = std::expected<T, Failure>;
  // The raw token; none while the state carries no account.
  using AccessTokenResult = std::expected<std::optional<std::string>, CorvaneAccessTokenFailure>;

  struct Collaborators {
    std::shared_ptr<CorvaneClient> client;
    std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator;
    std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider;
    std::shared_ptr<CorvaneDeviceIdentifierProviding> deviceIdentifierStore;
  };

  static std::shared_ptr<CorvaneAccountService> create(const boost::asio::any_io_executor& executor,
                                                       Collaborators collaborators);
  CorvaneAccountService(ConstructionToken, const boost::asio::any_io_executor& executor, Collaborators collaborators);

  // The current state at once, then every published one; nothing is dropped.
  boost::asio::awaitable<std::unique_ptr<CorvaneAccountStateStream>> stateUpdates();
  boost::asio::awaitable<CorvaneAccountState> state();
  // Asks the broker only while the state carries an account; any operation may be running.
  boost::asio::awaitable<AccessTokenResult> currentAccessToken();
  // Starts following the broker's access-token updates (once); the stop waits for the follower's end.
  boost::asio::awaitable<void> accessTokenUpdates();
  boost::asio::awaitable<void> stopAccessTokenUpdates();

  boost::asio::awaitable<Result<CorvaneUserProfile>> signIn(CorvaneNativeLoginLocale locale);
  boost::asio::awaitable<CorvaneSignInCancellationResult> cancelSignIn(CorvaneSignInAttemptID requested);
  boost::asio::awaitable<Result<CorvaneAccountSnapshot>> refresh() override;
  boost::asio::awaitable<Result<void>> requireActiveAccount() override;
  // The remote sign-out's failure, none when it succeeded; the local credential is gone either way.
  boost::asio::awaitable<Result<std::optional<CorvaneRemoteSignOutFailure>>> signOut();

 private:
  // A client failure of a request, or a failure of the service's own checks.
  using DetailsResult = std::expected<CorvaneAccountSnapshot, std::variant<CorvaneClientFailure, Failure>>;

  // Strand only, from here on.
  void publish(CorvaneAccountState state);
  void publishProgress();
  void publishAccessTokenFailure(const CorvaneAccessTokenFailure& failure);
  Result<void> ensureCredentialNotInvalidated(const foundation::Uuid& marker);
  Result<void> applyMembershipSnapshot(const CorvaneAccountMembershipSnapshot& snapshot);
  Result<CorvaneAccountSnapshot> completeAccount(const CorvaneAccountSnapshot& snapshot);
  void endSignInAttempt(const CorvaneSignInAttemptID& attempt);
  void endOperation(CorvaneAccountOperation operation);
  boost::asio::awaitable<void> handleAccessTokenUpdate(CorvaneAccessTokenUpdate update);
  boost::asio::awaitable<DetailsResult> loadAccountDetails(CorvaneUserProfile user, std::string accessToken);
  // True when the account was ended: signed out, or the invalidation of its credential failed.
  boost::asio::awaitable<bool> handleClientFailure(CorvaneClientFailure failure,
                                                   std::optional<CorvaneCredentialEpoch> epoch);

  boost::asio::awaitable<Result<CorvaneUserProfile>> signInOnStrand(CorvaneNativeLoginLocale locale);
  boost::asio::awaitable<Result<CorvaneUserProfile>> finishSignInWithAccessToken(CorvaneSignInAttemptID attempt,
                                                                                 CorvaneUserProfile user);
  boost::asio::awaitable<Result<CorvaneUserProfile>> endSignInAfterServiceFailure(CorvaneSignInAttemptID attempt,
                                                                                  const foundation::Uuid& marker,
                                                                                  CorvaneUserProfile user, Failure failure);
  boost::asio::awaitable<CorvaneSignInCancellationResult> cancelSignInOnStrand(CorvaneSignInAttemptID requested);
  boost::asio::awaitable<Result<CorvaneAccountSnapshot>> refreshOnStrand();
  boost::asio::awaitable<Result<CorvaneAccountSnapshot>> refreshWithToken(const foundation::Uuid& marker,
                                                                          CorvaneAccessToken token);
  boost::asio::awaitable<Result<std::optional<CorvaneRemoteSignOutFailure>>> signOutOnStrand();

  static boost::asio::awaitable<void> followAccessTokenUpdates(
      std::weak_ptr<CorvaneAccountService> service, std::shared_ptr<CorvaneAccessTokenProviding::UpdateStream> updates);

  const Collaborators collaborators_;
  // The device identifier is a keychain read, which blocks.
  foundation::BlockingExecutor keychainThread_{1};
  std::optional<CorvaneAuthenticatedAccount> activeAccount_;
  CorvaneAccountState state_ = CorvaneAccountState::Idle{};
  std::optional<CorvaneAccountOperation> operation_;
  std::optional<CorvaneSignInAttemptID> activeSignInAttemptID_;
  foundation::Uuid credentialInvalidationMarker_ = foundation::Uuid::random();
  std::optional<CorvaneCredentialInvalidationReason> credentialInvalidationReason_;
  std::optional<foundation::OwnedTask<void>> accessTokenUpdateTask_;
  ObserverSinks<CorvaneAccountState> observers_;
};

}  // namespace wayfern
