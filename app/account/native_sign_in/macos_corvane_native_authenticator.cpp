#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"

#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"
#include "app/account/credential_broker/corvane_client_failure_reporting.hpp"
#include "app/account/native_sign_in/native_sign_in_urls.hpp"

namespace wayfern {
namespace {

using Failure = CorvaneAuthenticationFailure;

}  // namespace

MacOSCorvaneNativeAuthenticator::MacOSCorvaneNativeAuthenticator(const boost::asio::any_io_executor& executor,
                                                                 Dependencies dependencies)
    : Actor(executor), dependencies_(std::move(dependencies)) {}

bool MacOSCorvaneNativeAuthenticator::isCancellationRequested(const CorvaneSignInAttemptID& attemptID) const {
  requireOwnStrand();
  const auto attempt = signInAttempts_.find(attemptID);
  return (attempt != signInAttempts_.end() && attempt->second.cancellationRequested) ||
         cancelledBeforeStart_.contains(attemptID);
}

boost::asio::awaitable<std::expected<std::string, CorvaneDeviceIdentifierFailure>>
MacOSCorvaneNativeAuthenticator::readDeviceIdentifier() {
  auto reading = keychainThread_.run([store = dependencies_.deviceIdentifierStore] { return store->deviceIdentifier(); });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<MacOSCorvaneNativeAuthenticator::SignInResult> MacOSCorvaneNativeAuthenticator::signIn(
    CorvaneSignInAttemptID attemptID, CorvaneNativeLoginLocale locale) {
  return onStrand([this, attemptID, locale]() -> boost::asio::awaitable<SignInResult> {
    auto result = co_await performSignIn(attemptID, locale);
    if (result || result.error() == Failure::callbackCancelled()) co_return result;
    const auto attempt = signInAttempts_.find(attemptID);
    if (attempt == signInAttempts_.end()) co_return result;
    co_return std::unexpected(Failure::diagnosed(std::move(result.error()), attempt->second.callbackServer->diagnostics()));
  });
}

boost::asio::awaitable<MacOSCorvaneNativeAuthenticator::SignInResult> MacOSCorvaneNativeAuthenticator::performSignIn(
    CorvaneSignInAttemptID attemptID, CorvaneNativeLoginLocale locale) {
  requireOwnStrand();
  const auto cancelled = std::unexpected(Failure::callbackCancelled());
  if (cancelledBeforeStart_.erase(attemptID) != 0) co_return cancelled;
  if (signInAttempts_.contains(attemptID)) co_return std::unexpected(Failure::signInAlreadyInProgress());
  auto nonce = makeSignInNonce();
  if (!nonce) co_return std::unexpected(std::move(nonce.error()));
  auto created = MacOSCorvaneNativeCallbackServer::create(strand(), *dependencies_.clock, dependencies_.identity.webBaseURL);
  if (!created) co_return std::unexpected(std::move(created.error()));
  const std::shared_ptr<MacOSCorvaneNativeCallbackServer> server = *created;
  signInAttempts_.emplace(attemptID, NativeSignInAttempt{server, false, std::nullopt, std::nullopt});
  co_await server->armDeepLink(*nonce, kCallbackWait);

  const auto pageURL = signInPageURL(dependencies_.identity.webBaseURL, locale, server->port(), *nonce,
                                     dependencies_.identity.nativeApplicationID);
  if (!pageURL) {
    co_await server->stop();
    co_return std::unexpected(pageURL.error());
  }
  if (isCancellationRequested(attemptID)) co_return cancelled;
  const bool opened = co_await dependencies_.urlOpener->openURL(*pageURL);
  if (isCancellationRequested(attemptID)) co_return cancelled;
  if (!opened) {
    co_await server->stop();
    co_return std::unexpected(Failure::browserOpenFailed());
  }

  auto token = co_await server->waitForCallback(*nonce, kCallbackWait);
  if (isCancellationRequested(attemptID)) co_return cancelled;
  if (!token) co_return std::unexpected(std::move(token.error()));

  auto deviceIdentifier = co_await readDeviceIdentifier();
  if (isCancellationRequested(attemptID)) co_return cancelled;
  if (!deviceIdentifier) co_return std::unexpected(Failure::deviceIdentifier(std::move(deviceIdentifier.error())));

  auto response = co_await dependencies_.client->fetchUser(*token, *deviceIdentifier);
  if (isCancellationRequested(attemptID)) co_return cancelled;
  if (!response) co_return std::unexpected(Failure::client(std::move(response.error())));

  CorvaneCredential credential = response->credential ? *response->credential
                                                          : CorvaneCredential{*token, std::nullopt, std::nullopt, std::nullopt};
  if (auto valid = credential.validate(); !valid) {
    co_return std::unexpected(Failure::client(CorvaneClientFailure::invalidCredential(std::move(valid.error()))));
  }
  if (isCancellationRequested(attemptID)) co_return cancelled;

  auto epoch = co_await dependencies_.credentialBroker->acceptCredential(std::move(credential));
  if (!epoch) co_return std::unexpected(Failure::credentialSave(std::move(epoch.error())));
  // Read afresh: other calls ran while the broker stored it.
  signInAttempts_.at(attemptID).credentialEpoch = *epoch;
  if (isCancellationRequested(attemptID)) {
    auto cleared = co_await dependencies_.credentialBroker->clearCredential(*epoch);
    if (!cleared) {
      auto failure = Failure::credentialSave(std::move(cleared.error()));
      signInAttempts_.at(attemptID).cancellationFailure = failure;
      co_return std::unexpected(std::move(failure));
    }
    co_return cancelled;
  }
  co_return std::move(response->user);
}

boost::asio::awaitable<MacOSCorvaneNativeAuthenticator::CancelResult> MacOSCorvaneNativeAuthenticator::cancelSignIn(
    CorvaneSignInAttemptID attemptID) {
  return onStrand([this, attemptID]() -> boost::asio::awaitable<CancelResult> {
    const auto attempt = signInAttempts_.find(attemptID);
    if (attempt == signInAttempts_.end()) {
      cancelledBeforeStart_.insert(attemptID);
      co_return std::nullopt;
    }
    attempt->second.cancellationRequested = true;
    const auto server = attempt->second.callbackServer;
    const auto epoch = attempt->second.credentialEpoch;
    co_await server->stop();
    if (!epoch) co_return std::nullopt;
    // A newer credential than the attempt's stays: the broker clears only while that epoch is current.
    auto cleared = co_await dependencies_.credentialBroker->clearCredential(*epoch);
    if (cleared) co_return std::nullopt;
    auto failure = Failure::credentialSave(std::move(cleared.error()));
    signInAttempts_.at(attemptID).cancellationFailure = failure;
    co_return failure;
  });
}

boost::asio::awaitable<std::optional<CorvaneAuthenticationFailure>>
MacOSCorvaneNativeAuthenticator::releaseSignInAttempt(CorvaneSignInAttemptID attemptID) {
  return onStrand([this, attemptID]() -> boost::asio::awaitable<std::optional<CorvaneAuthenticationFailure>> {
    cancelledBeforeStart_.erase(attemptID);
    const auto attempt = signInAttempts_.find(attemptID);
    if (attempt == signInAttempts_.end()) co_return std::nullopt;
    auto recorded = std::move(attempt->second.cancellationFailure);
    signInAttempts_.erase(attempt);
    co_return recorded;
  });
}

boost::asio::awaitable<bool> MacOSCorvaneNativeAuthenticator::handleCallbackURL(std::string url) {
  return onStrand([this, url = std::move(url)]() -> boost::asio::awaitable<bool> {
    // The servers of the attempts still open; they stay alive while this walks them.
    std::vector<std::shared_ptr<MacOSCorvaneNativeCallbackServer>> open;
    for (const auto& [id, attempt] : signInAttempts_) {
      if (!attempt.cancellationRequested) open.push_back(attempt.callbackServer);
    }
    auto callback = parseNativeCallbackURL(url);
    if (callback) {
      for (const auto& server : open) {
        if (co_await server->acceptDeepLink(*callback)) co_return true;
      }
      co_return false;
    }
    if (!isNativeCallbackAddress(url)) co_return false;
    for (const auto& server : open) {
      if (co_await server->awaitsDeepLink()) server->recordRejection(callback.error());
    }
    co_return false;
  });
}

boost::asio::awaitable<MacOSCorvaneNativeAuthenticator::SignOutResult> MacOSCorvaneNativeAuthenticator::signOut() {
  return onStrand([this]() -> boost::asio::awaitable<SignOutResult> {
    auto removed = co_await dependencies_.credentialBroker->removeCredential();
    if (!removed) co_return std::unexpected(CorvaneSignOutFailure::credentialDelete(std::move(removed.error())));
    // Signed out locally whatever the service answers.
    if (!*removed) {
      co_return CorvaneSignOutResult{CorvaneRemoteSignOutFailure::credentialResolution(std::move(removed->error()))};
    }
    auto told = co_await dependencies_.client->signOut((*removed)->accessToken);
    if (told) co_return CorvaneSignOutResult{};
    recordUnreportedClientFailure(told.error(), "signOut");
    co_return CorvaneSignOutResult{CorvaneRemoteSignOutFailure::client(std::move(told.error()))};
  });
}

}  // namespace wayfern
