#pragma once
// MacOSCorvaneNativeAuthenticator: signs the user in to the account service from the desktop. It opens
// the web sign-in page in the default browser with a loopback port and a one-time nonce; the page
// hands back a token by posting it to the attempt's callback server, or by the deep link
// "corvane-talvo://auth/native-callback?token=...&nonce=..." that the running instance passes to
// `handleCallbackURL`. With the token it reads the user, stores the credential through the broker and
// answers the profile. It cancels attempts (rolling back a credential an attempt stored too late) and
// signs out: locally first, then on the service.
//
// The nonce and the tokens are never logged or reported. An actor: attempts live on its strand.
#include <expected>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/account/account_client/api/macos_corvane_client_identity.hpp"
#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "app/account/account_client/corvane_client.hpp"
#include "app/account/account_client/corvane_native_login_locale.hpp"
#include "app/account/account_client/corvane_sign_in_attempt_id.hpp"
#include "app/shared_values/account/corvane_sign_out_failure.hpp"
#include "app/account/account_client/corvane_sign_out_result.hpp"
#include "app/shared_values/account/corvane_user_profile.hpp"
#include "app/account/credential_broker/corvane_device_identifier_providing.hpp"
#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/native_sign_in/desktop_url_opening.hpp"
#include "app/account/native_sign_in/macos_corvane_native_callback_server.hpp"
#include "app/account/native_sign_in/native_callback_deep_link.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MacOSCorvaneNativeAuthenticator final : public foundation::Actor {
 public:
  using SignInResult = std::expected<CorvaneUserProfile, CorvaneAuthenticationFailure>;
  // Nothing when the cancellation is complete; the failure of rolling back a stored credential.
  using CancelResult = std::optional<CorvaneAuthenticationFailure>;
  using SignOutResult = std::expected<CorvaneSignOutResult, CorvaneSignOutFailure>;

  struct Dependencies {
    MacOSCorvaneClientIdentity identity;
    std::shared_ptr<CorvaneClient> client;
    std::shared_ptr<MacOSCorvaneCredentialBroker> credentialBroker;
    std::shared_ptr<CorvaneDeviceIdentifierProviding> deviceIdentifierStore;
    std::shared_ptr<DesktopURLOpening> urlOpener;
    foundation::Clock* clock = nullptr;
  };

  // How long a sign-in waits for its callback.
  static constexpr auto kCallbackWait = std::chrono::seconds(300);

  MacOSCorvaneNativeAuthenticator(const boost::asio::any_io_executor& executor, Dependencies dependencies);

  boost::asio::awaitable<SignInResult> signIn(CorvaneSignInAttemptID attemptID, CorvaneNativeLoginLocale locale);
  boost::asio::awaitable<CancelResult> cancelSignIn(CorvaneSignInAttemptID attemptID);
  // Forgets the attempt once its caller is done with it; the failure its cancellation recorded, if any.
  boost::asio::awaitable<std::optional<CorvaneAuthenticationFailure>> releaseSignInAttempt(CorvaneSignInAttemptID attemptID);
  // True when an attempt took the URL as its callback.
  boost::asio::awaitable<bool> handleCallbackURL(std::string url);
  boost::asio::awaitable<SignOutResult> signOut();

 private:
  struct NativeSignInAttempt {
    std::shared_ptr<MacOSCorvaneNativeCallbackServer> callbackServer;
    bool cancellationRequested = false;
    std::optional<CorvaneCredentialEpoch> credentialEpoch;
    std::optional<CorvaneAuthenticationFailure> cancellationFailure;
  };

  boost::asio::awaitable<SignInResult> performSignIn(CorvaneSignInAttemptID attemptID, CorvaneNativeLoginLocale locale);
  bool isCancellationRequested(const CorvaneSignInAttemptID& attemptID) const;
  boost::asio::awaitable<std::expected<std::string, CorvaneDeviceIdentifierFailure>> readDeviceIdentifier();

  const Dependencies dependencies_;
  foundation::BlockingExecutor keychainThread_{1};
  // Strand only.
  std::unordered_map<CorvaneSignInAttemptID, NativeSignInAttempt> signInAttempts_;
  std::unordered_set<CorvaneSignInAttemptID> cancelledBeforeStart_;
};

}  // namespace wayfern
