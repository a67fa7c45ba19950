// Refreshing the signed-in account's profile, membership and usage, and signing out.
#include "app/account/account_services/account_service/corvane_account_service.hpp"

namespace wayfern {

boost::asio::awaitable<CorvaneAccountService::Result<CorvaneAccountSnapshot>> CorvaneAccountService::refresh() {
  return onStrand([self = shared_from_this()] { return self->refreshOnStrand(); });
}

boost::asio::awaitable<CorvaneAccountService::Result<CorvaneAccountSnapshot>> CorvaneAccountService::refreshOnStrand() {
  requireOwnStrand();
  if (operation_) co_return std::unexpected(Failure::operationInProgress(*operation_));
  operation_ = CorvaneAccountOperation::refreshing;
  publish(CorvaneAccountState::Refreshing{activeAccount_});

  const foundation::Uuid marker = credentialInvalidationMarker_;
  auto token = co_await collaborators_.accessTokenProvider->currentAccessToken();
  if (!token) {
    auto current = ensureCredentialNotInvalidated(marker);
    if (current) publishAccessTokenFailure(token.error());
    endOperation(CorvaneAccountOperation::refreshing);
    if (!current) co_return std::unexpected(std::move(current.error()));
    co_return std::unexpected(Failure::accessToken(std::move(token.error())));
  }
  auto refreshed = co_await refreshWithToken(marker, std::move(*token));
  endOperation(CorvaneAccountOperation::refreshing);
  co_return refreshed;
}

boost::asio::awaitable<CorvaneAccountService::Result<CorvaneAccountSnapshot>> CorvaneAccountService::refreshWithToken(
    const foundation::Uuid& marker, CorvaneAccessToken token) {
  requireOwnStrand();
  if (!activeAccount_) {
    activeAccount_ = CorvaneAuthenticatedAccount::credentialEstablished();
    publish(CorvaneAccountState::Refreshing{activeAccount_});
  }

  auto readDeviceIdentifier = keychainThread_.run([store = collaborators_.deviceIdentifierStore] { return store->deviceIdentifier(); });
  auto deviceIdentifier = co_await std::move(readDeviceIdentifier);
  if (!deviceIdentifier) {
    if (auto current = ensureCredentialNotInvalidated(marker); !current) co_return std::unexpected(std::move(current.error()));
    auto failure = Failure::authentication(CorvaneAuthenticationFailure::deviceIdentifier(std::move(deviceIdentifier.error())));
    publish(CorvaneAccountState::RefreshFailed{activeAccount_, failure});
    co_return std::unexpected(std::move(failure));
  }

  // A failed request: the account ends only for a credential-invalid rejection of this token's epoch.
  auto failClient = [this, &marker, &token](CorvaneClientFailure failure) -> boost::asio::awaitable<Result<CorvaneAccountSnapshot>> {
    if (auto current = ensureCredentialNotInvalidated(marker); !current) co_return std::unexpected(std::move(current.error()));
    (void)co_await handleClientFailure(failure, token.epoch);
    co_return std::unexpected(Failure::client(std::move(failure)));
  };

  auto response = co_await collaborators_.client->fetchUser(token.rawValue, std::move(*deviceIdentifier));
  if (!response) co_return co_await failClient(std::move(response.error()));
  CorvaneUserProfile user = std::move(response->user);
  const auto* held = activeAccount_ ? activeAccount_->identifiedProfile() : nullptr;
  if (activeAccount_ && held == nullptr) {
    if (const auto* membership = activeAccount_->membershipSnapshot()) held = &membership->user;
    if (const auto* complete = activeAccount_->accountSnapshot()) held = &complete->user;
  }
  if (held == nullptr || held->id != user.id) activeAccount_ = CorvaneAuthenticatedAccount::identified(user);
  publish(CorvaneAccountState::Refreshing{activeAccount_});

  auto details = co_await loadAccountDetails(std::move(user), token.rawValue);
  if (!details) {
    if (auto* clientFailure = std::get_if<CorvaneClientFailure>(&details.error())) {
      co_return co_await failClient(std::move(*clientFailure));
    }
    if (auto current = ensureCredentialNotInvalidated(marker); !current) co_return std::unexpected(std::move(current.error()));
    co_return std::unexpected(std::get<Failure>(std::move(details.error())));
  }
  if (auto current = ensureCredentialNotInvalidated(marker); !current) co_return std::unexpected(std::move(current.error()));
  auto completed = completeAccount(*details);
  if (!completed) {
    if (auto current = ensureCredentialNotInvalidated(marker); !current) co_return std::unexpected(std::move(current.error()));
  }
  co_return completed;
}

boost::asio::awaitable<CorvaneAccountService::Result<std::optional<CorvaneRemoteSignOutFailure>>>
CorvaneAccountService::signOut() {
  return onStrand([self = shared_from_this()] { return self->signOutOnStrand(); });
}

boost::asio::awaitable<CorvaneAccountService::Result<std::optional<CorvaneRemoteSignOutFailure>>>
CorvaneAccountService::signOutOnStrand() {
  requireOwnStrand();
  if (operation_) co_return std::unexpected(Failure::operationInProgress(*operation_));
  operation_ = CorvaneAccountOperation::signingOut;
  publish(CorvaneAccountState::SigningOut{activeAccount_});

  auto signedOut = co_await collaborators_.authenticator->signOut();
  if (!signedOut) {
    publish(CorvaneAccountState::SignOutFailed{activeAccount_, signedOut.error()});
    endOperation(CorvaneAccountOperation::signingOut);
    co_return std::unexpected(Failure::signOut(std::move(signedOut.error())));
  }
  activeAccount_.reset();
  publish(CorvaneAccountState::SignedOut{});
  endOperation(CorvaneAccountOperation::signingOut);
  co_return std::move(signedOut->remoteFailure);
}

}  // namespace wayfern
