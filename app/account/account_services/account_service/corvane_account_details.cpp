// The steps sign-in and refresh share once they hold a profile and a token: loading membership and
// usage, validating them, and deciding after a failure whether the account stays or is gone.
#include <cerrno>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/account_services/account_service/credential_ending.hpp"
#include "app/account/credential_broker/corvane_client_failure_reporting.hpp"

namespace wayfern {
namespace {

using UsageResult = CorvaneClient::Result<CorvaneUsage>;

boost::asio::awaitable<UsageResult> fetchUsageRecordingFailures(std::shared_ptr<CorvaneClient> client,
                                                                std::string accessToken) {
  auto usage = co_await client->fetchUsage(std::move(accessToken));
  if (!usage) recordUnreportedClientFailure(usage.error(), "fetchUsage");
  co_return usage;
}

// The usage request's answer once it has ended; a request that never answered counts as cancelled.
boost::asio::awaitable<UsageResult> usageOf(foundation::OwnedTask<UsageResult>& request) {
  auto joined = co_await request.join();
  if (!joined) co_return std::unexpected(CorvaneClientFailure::transport(CorvaneResource::usage, ECANCELED));
  co_return std::move(*joined);
}

}  // namespace

boost::asio::awaitable<CorvaneAccountService::DetailsResult> CorvaneAccountService::loadAccountDetails(
    CorvaneUserProfile user, std::string accessToken) {
  requireOwnStrand();
  // The usage request runs beside the membership request and its validation.
  foundation::OwnedTask<UsageResult> usageRequest(strand(), fetchUsageRecordingFailures(collaborators_.client, accessToken));
  auto membership = co_await collaborators_.client->fetchMembership(std::move(accessToken));
  if (!membership) {
    usageRequest.cancel();
    (void)co_await usageRequest.join();
    co_return std::unexpected(std::move(membership.error()));
  }
  if (auto applied = applyMembershipSnapshot({user, *membership}); !applied) {
    usageRequest.cancel();
    (void)co_await usageRequest.join();
    co_return std::unexpected(std::move(applied.error()));
  }
  auto usage = co_await usageOf(usageRequest);
  if (!usage) co_return std::unexpected(std::move(usage.error()));
  co_return CorvaneAccountSnapshot{std::move(user), std::move(*membership), std::move(*usage)};
}

CorvaneAccountService::Result<void> CorvaneAccountService::applyMembershipSnapshot(
    const CorvaneAccountMembershipSnapshot& snapshot) {
  requireOwnStrand();
  auto valid = snapshot.user.validated();
  if (valid) valid = snapshot.membership.validated();
  if (!valid) {
    publish(CorvaneAccountState::RefreshFailed{activeAccount_, Failure::accountInvalid(valid.error())});
    return std::unexpected(Failure::accountInvalid(std::move(valid.error())));
  }
  // A refresh of the same user keeps the complete account from before until the new one is complete.
  const auto* complete = activeAccount_ ? activeAccount_->accountSnapshot() : nullptr;
  const bool keepsCompleteAccount = operation_ == CorvaneAccountOperation::refreshing && complete != nullptr &&
                                    complete->user.id == snapshot.user.id;
  if (!keepsCompleteAccount) activeAccount_ = CorvaneAuthenticatedAccount::membershipResolved(snapshot);
  publishProgress();
  return {};
}

void CorvaneAccountService::publishProgress() {
  requireOwnStrand();
  // A sign-in cancelled while its details loaded holds no operation any more: it publishes nothing.
  if (operation_ == CorvaneAccountOperation::signingIn && activeSignInAttemptID_) {
    publish(CorvaneAccountState::SigningIn{*activeSignInAttemptID_, activeAccount_});
  } else if (operation_ == CorvaneAccountOperation::refreshing) {
    publish(CorvaneAccountState::Refreshing{activeAccount_});
  }
}

CorvaneAccountService::Result<CorvaneAccountSnapshot> CorvaneAccountService::completeAccount(
    const CorvaneAccountSnapshot& snapshot) {
  requireOwnStrand();
  if (auto valid = snapshot.validated(); !valid) {
    publish(CorvaneAccountState::RefreshFailed{activeAccount_, Failure::accountInvalid(valid.error())});
    return std::unexpected(Failure::accountInvalid(std::move(valid.error())));
  }
  activeAccount_ = CorvaneAuthenticatedAccount::complete(snapshot);
  publish(CorvaneAccountState::Ready{snapshot});
  return snapshot;
}

void CorvaneAccountService::publishAccessTokenFailure(const CorvaneAccessTokenFailure& failure) {
  requireOwnStrand();
  if (const auto ending = credentialEnding(failure)) {
    activeAccount_.reset();
    publish(CorvaneAccountState::SignedOut{ending->reason});
    return;
  }
  publish(CorvaneAccountState::RefreshFailed{activeAccount_, Failure::accessToken(failure)});
}

boost::asio::awaitable<bool> CorvaneAccountService::handleClientFailure(CorvaneClientFailure failure,
                                                                         std::optional<CorvaneCredentialEpoch> epoch) {
  requireOwnStrand();
  const auto evidence = failure.evidence();
  const auto invalidation = evidence ? CorvaneCredentialInvalidation::fromEvidence(*evidence) : std::nullopt;
  if (!invalidation || !epoch) {
    publish(CorvaneAccountState::RefreshFailed{activeAccount_, Failure::client(std::move(failure))});
    co_return false;
  }
  const auto report = co_await collaborators_.accessTokenProvider->invalidateCredential(*epoch, *invalidation);
  using Report = CorvaneCredentialInvalidationReport::Case;
  switch (report.kind()) {
    case Report::credentialInvalidated:
    case Report::ignoredAlreadyRejected:
      activeAccount_.reset();
      publish(CorvaneAccountState::SignedOut{invalidation->reason});
      co_return true;
    case Report::invalidationFailed:
      activeAccount_.reset();
      publish(CorvaneAccountState::RefreshFailed{
          std::nullopt, Failure::credential(std::get<CorvaneCredentialFailure>(report.payload()))});
      co_return true;
    case Report::ignoredStaleEpoch:
    case Report::ignoredIndependentCredential: break;
  }
  publish(CorvaneAccountState::RefreshFailed{activeAccount_, Failure::client(std::move(failure))});
  co_return false;
}

}  // namespace wayfern
