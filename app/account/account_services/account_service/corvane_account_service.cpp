#include "app/account/account_services/account_service/corvane_account_service.hpp"

#include "app/account/account_services/account_service/credential_ending.hpp"

namespace wayfern {

std::shared_ptr<CorvaneAccountService> CorvaneAccountService::create(const boost::asio::any_io_executor& executor,
                                                                     Collaborators collaborators) {
  return std::make_shared<CorvaneAccountService>(ConstructionToken{}, executor, std::move(collaborators));
}

CorvaneAccountService::CorvaneAccountService(ConstructionToken, const boost::asio::any_io_executor& executor,
                                             Collaborators collaborators)
    : Actor(executor), collaborators_(std::move(collaborators)) {}

// Observers and publishing.

boost::asio::awaitable<std::unique_ptr<CorvaneAccountStateStream>> CorvaneAccountService::stateUpdates() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::unique_ptr<CorvaneAccountStateStream>> {
    co_return self->observers_.add(self, self->strand(), foundation::StreamBuffering::all(), self->state_);
  });
}

boost::asio::awaitable<CorvaneAccountState> CorvaneAccountService::state() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<CorvaneAccountState> { co_return self->state_; });
}

boost::asio::awaitable<CorvaneAccountService::Result<void>> CorvaneAccountService::requireActiveAccount() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<Result<void>> {
    // The account a sign-out is ending no longer counts, even before the state says so.
    if (self->operation_ == CorvaneAccountOperation::signingOut) {
      co_return std::unexpected(Failure::operationInProgress(CorvaneAccountOperation::signingOut));
    }
    if (!self->activeAccount_) co_return std::unexpected(Failure::credential(CorvaneCredentialFailure::unavailable()));
    co_return Result<void>{};
  });
}

void CorvaneAccountService::publish(CorvaneAccountState state) {
  requireOwnStrand();
  state_ = std::move(state);
  observers_.publish(state_);
}

// The access token.

boost::asio::awaitable<CorvaneAccountService::AccessTokenResult> CorvaneAccountService::currentAccessToken() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<AccessTokenResult> {
    if (!self->state_.hasAccount()) co_return std::nullopt;
    auto token = co_await self->collaborators_.accessTokenProvider->currentAccessToken();
    if (!token) co_return std::unexpected(std::move(token.error()));
    co_return std::move(token->rawValue);
  });
}

// Following the broker.

boost::asio::awaitable<void> CorvaneAccountService::accessTokenUpdates() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    if (self->accessTokenUpdateTask_) co_return;
    auto updates = co_await self->collaborators_.accessTokenProvider->accessTokenUpdates();
    // Another call may have started the follower while this one waited for the stream.
    if (self->accessTokenUpdateTask_) co_return;
    self->accessTokenUpdateTask_.emplace(self->strand(), followAccessTokenUpdates(self, std::move(updates)));
  });
}

boost::asio::awaitable<void> CorvaneAccountService::stopAccessTokenUpdates() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    if (!self->accessTokenUpdateTask_) co_return;
    auto task = std::move(*self->accessTokenUpdateTask_);
    self->accessTokenUpdateTask_.reset();
    task.cancel();
    (void)co_await task.join();
  });
}

boost::asio::awaitable<void> CorvaneAccountService::followAccessTokenUpdates(
    std::weak_ptr<CorvaneAccountService> service, std::shared_ptr<CorvaneAccessTokenProviding::UpdateStream> updates) {
  while (auto update = co_await updates->next()) {
    const auto self = service.lock();
    if (!self) continue;
    co_await self->handleAccessTokenUpdate(std::move(*update));
  }
}

boost::asio::awaitable<void> CorvaneAccountService::handleAccessTokenUpdate(CorvaneAccessTokenUpdate update) {
  return onStrand([self = shared_from_this(), update = std::move(update)]() -> boost::asio::awaitable<void> {
    const auto* cleared = std::get_if<CorvaneAccessTokenUpdate::Cleared>(&update.payload());
    if (cleared == nullptr) co_return;
    auto token = co_await self->collaborators_.accessTokenProvider->currentAccessToken();
    if (token) co_return;
    if (!credentialEnding(token.error())) co_return;
    self->credentialInvalidationMarker_ = foundation::Uuid::random();
    self->credentialInvalidationReason_ = cleared->reason;
    self->activeAccount_.reset();
    if (!self->operation_) {
      self->publish(CorvaneAccountState::SignedOut{cleared->reason});
      co_return;
    }
    switch (*self->operation_) {
      case CorvaneAccountOperation::signingIn:
        self->publish(CorvaneAccountState::SigningIn{*self->activeSignInAttemptID_, std::nullopt});
        break;
      case CorvaneAccountOperation::refreshing: self->publish(CorvaneAccountState::Refreshing{std::nullopt}); break;
      case CorvaneAccountOperation::signingOut: self->publish(CorvaneAccountState::SigningOut{std::nullopt}); break;
    }
  });
}

CorvaneAccountService::Result<void> CorvaneAccountService::ensureCredentialNotInvalidated(const foundation::Uuid& marker) {
  requireOwnStrand();
  if (credentialInvalidationMarker_ == marker) return {};
  activeAccount_.reset();
  publish(CorvaneAccountState::SignedOut{credentialInvalidationReason_});
  return std::unexpected(Failure::accessToken(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));
}

void CorvaneAccountService::endOperation(CorvaneAccountOperation operation) {
  requireOwnStrand();
  // Only the operation that took the slot gives it back.
  if (operation_ == operation) operation_.reset();
}

}  // namespace wayfern
