// Sign-in through the native authenticator, and the cancellation of an attempt whose browser step is
// still pending.
#include "app/account/account_client/api/sign_in_result_reporting.hpp"
#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"
#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/account_services/account_service/credential_ending.hpp"

namespace wayfern {
namespace {

AccountRefreshSignInFailureCode signInFailureCode(const CorvaneAccountServiceFailure& failure) {
  using Case = CorvaneAccountServiceFailure::Case;
  switch (failure.kind()) {
    case Case::operationInProgress: return AccountRefreshSignInFailureCode::operationInProgress;
    case Case::accessToken: return AccountRefreshSignInFailureCode::accessToken;
    case Case::credential: return AccountRefreshSignInFailureCode::credential;
    case Case::client: return AccountRefreshSignInFailureCode::client;
    case Case::authentication:
    case Case::signOut: return AccountRefreshSignInFailureCode::other;
    case Case::accountInvalid: return AccountRefreshSignInFailureCode::invalid;
    case Case::accountDetailsUnavailable: return AccountRefreshSignInFailureCode::detailsUnavailable;
  }
  return AccountRefreshSignInFailureCode::other;
}

// The browser step's failure, or, when the attempt's cancellation recorded another one, that one
// with the browser step's failure beside it.
CorvaneAuthenticationFailure signInFailureToReport(CorvaneAuthenticationFailure browserFailure,
                                                   std::optional<CorvaneAuthenticationFailure> cancellationFailure) {
  if (!cancellationFailure || *cancellationFailure == browserFailure) return browserFailure;
  CorvaneSignInDiagnostics diagnostics;
  diagnostics.relatedFailures.push_back(std::move(browserFailure));
  return CorvaneAuthenticationFailure::diagnosed(std::move(*cancellationFailure), std::move(diagnostics));
}

}  // namespace

boost::asio::awaitable<CorvaneAccountService::Result<CorvaneUserProfile>> CorvaneAccountService::signIn(
    CorvaneNativeLoginLocale locale) {
  return onStrand([self = shared_from_this(), locale] { return self->signInOnStrand(locale); });
}

void CorvaneAccountService::endSignInAttempt(const CorvaneSignInAttemptID& attempt) {
  requireOwnStrand();
  // A cancelled attempt's slot may already belong to another operation.
  if (activeSignInAttemptID_ != attempt) return;
  activeSignInAttemptID_.reset();
  operation_.reset();
}

boost::asio::awaitable<CorvaneAccountService::Result<CorvaneUserProfile>> CorvaneAccountService::signInOnStrand(
    CorvaneNativeLoginLocale locale) {
  requireOwnStrand();
  if (operation_) {
    reportAccountRefreshSignInFailure(AccountRefreshSignInFailureCode::operationInProgress);
    co_return std::unexpected(Failure::operationInProgress(*operation_));
  }
  operation_ = CorvaneAccountOperation::signingIn;
  const CorvaneSignInAttemptID attempt{foundation::Uuid::random()};
  activeSignInAttemptID_ = attempt;
  publish(CorvaneAccountState::SigningIn{attempt, activeAccount_});

  auto user = co_await collaborators_.authenticator->signIn(attempt, locale);
  const bool stillActive = operation_ == CorvaneAccountOperation::signingIn && activeSignInAttemptID_ == attempt;
  if (!user) {
    if (activeSignInAttemptID_ == attempt) publish(CorvaneAccountState::SignInFailed{activeAccount_, user.error()});
    auto cancellationFailure = co_await collaborators_.authenticator->releaseSignInAttempt(attempt);
    auto failure = signInFailureToReport(std::move(user.error()), std::move(cancellationFailure));
    reportAuthenticationSignInFailure(failure);
    endSignInAttempt(attempt);
    co_return std::unexpected(Failure::authentication(std::move(failure)));
  }
  if (!stillActive) {
    auto cancellationFailure = co_await collaborators_.authenticator->releaseSignInAttempt(attempt);
    auto failure = cancellationFailure ? std::move(*cancellationFailure) : CorvaneAuthenticationFailure::callbackCancelled();
    reportAuthenticationSignInFailure(failure);
    endSignInAttempt(attempt);
    co_return std::unexpected(Failure::authentication(std::move(failure)));
  }
  activeAccount_ = CorvaneAuthenticatedAccount::identified(*user);
  publish(CorvaneAccountState::SigningIn{attempt, activeAccount_});
  (void)co_await collaborators_.authenticator->releaseSignInAttempt(attempt);
  co_return co_await finishSignInWithAccessToken(attempt, std::move(*user));
}

boost::asio::awaitable<CorvaneAccountService::Result<CorvaneUserProfile>> CorvaneAccountService::finishSignInWithAccessToken(
    CorvaneSignInAttemptID attempt, CorvaneUserProfile user) {
  requireOwnStrand();
  const foundation::Uuid marker = credentialInvalidationMarker_;
  auto token = co_await collaborators_.accessTokenProvider->currentAccessToken();
  if (!token) {
    if (auto current = ensureCredentialNotInvalidated(marker); !current) {
      endSignInAttempt(attempt);
      co_return std::unexpected(std::move(current.error()));
    }
    publishAccessTokenFailure(token.error());
    endSignInAttempt(attempt);
    if (credentialEnding(token.error())) {
      reportAccountRefreshSignInFailure(AccountRefreshSignInFailureCode::accessToken);
      co_return std::unexpected(Failure::accessToken(std::move(token.error())));
    }
    // Signed in although the account did not load: the state says refreshFailed.
    reportSignInSuccess();
    co_return user;
  }

  auto details = co_await loadAccountDetails(user, token->rawValue);
  if (!details) {
    if (auto* serviceFailure = std::get_if<Failure>(&details.error())) {
      co_return co_await endSignInAfterServiceFailure(attempt, marker, std::move(user), std::move(*serviceFailure));
    }
    if (auto current = ensureCredentialNotInvalidated(marker); !current) {
      endSignInAttempt(attempt);
      co_return std::unexpected(std::move(current.error()));
    }
    auto clientFailure = std::get<CorvaneClientFailure>(std::move(details.error()));
    const bool ended = co_await handleClientFailure(clientFailure, token->epoch);
    endSignInAttempt(attempt);
    if (ended) {
      reportAccountRefreshSignInFailure(AccountRefreshSignInFailureCode::client);
      co_return std::unexpected(Failure::client(std::move(clientFailure)));
    }
    reportSignInSuccess();
    co_return user;
  }

  auto completed = ensureCredentialNotInvalidated(marker);
  if (completed) {
    if (auto account = completeAccount(*details); !account) completed = std::unexpected(std::move(account.error()));
  }
  if (!completed) co_return co_await endSignInAfterServiceFailure(attempt, marker, std::move(user), std::move(completed.error()));
  reportSignInSuccess();
  endSignInAttempt(attempt);
  co_return user;
}

boost::asio::awaitable<CorvaneAccountService::Result<CorvaneUserProfile>> CorvaneAccountService::endSignInAfterServiceFailure(
    CorvaneSignInAttemptID attempt, const foundation::Uuid& marker, CorvaneUserProfile user, Failure failure) {
  requireOwnStrand();
  if (auto current = ensureCredentialNotInvalidated(marker); !current) {
    endSignInAttempt(attempt);
    co_return std::unexpected(std::move(current.error()));
  }
  endSignInAttempt(attempt);
  // The account is held although its details are not usable: the sign-in itself succeeded.
  if (state_.hasAccount()) {
    reportSignInSuccess();
    co_return user;
  }
  reportAccountRefreshSignInFailure(signInFailureCode(failure));
  co_return std::unexpected(std::move(failure));
}

boost::asio::awaitable<CorvaneSignInCancellationResult> CorvaneAccountService::cancelSignIn(
    CorvaneSignInAttemptID requested) {
  return onStrand([self = shared_from_this(), requested] { return self->cancelSignInOnStrand(requested); });
}

boost::asio::awaitable<CorvaneSignInCancellationResult> CorvaneAccountService::cancelSignInOnStrand(
    CorvaneSignInAttemptID requested) {
  requireOwnStrand();
  const bool accepted = operation_ == CorvaneAccountOperation::signingIn && activeSignInAttemptID_ == requested &&
                        state_.signInAttemptID() == requested;
  if (!accepted) co_return CorvaneSignInCancellationResult{CorvaneSignInCancellationResult::Stale{requested, activeSignInAttemptID_}};
  // Before the next wait, so the running sign-in finds its attempt inactive from here on.
  activeSignInAttemptID_.reset();
  operation_.reset();
  activeAccount_.reset();
  publish(CorvaneAccountState::SignedOut{});

  auto cleanupFailure = co_await collaborators_.authenticator->cancelSignIn(requested);
  if (!cleanupFailure) co_return CorvaneSignInCancellationResult{CorvaneSignInCancellationResult::Cancelled{}};
  if (!activeSignInAttemptID_ && !operation_ && state_.kind() == CorvaneAccountState::Case::signedOut) {
    publish(CorvaneAccountState::SignInFailed{std::nullopt, *cleanupFailure});
  }
  co_return CorvaneSignInCancellationResult{CorvaneSignInCancellationResult::CleanupFailed{std::move(*cleanupFailure)}};
}

}  // namespace wayfern
