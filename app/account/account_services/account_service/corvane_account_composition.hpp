#pragma once
// composeCorvaneAccount: builds the account at start-up from the package's information dictionary:
// the service environment ("WayfernCorvaneEnvironment") must name the build's own, the client
// identity must hold, and the short version string must be present. Then it builds the account
// client objects and the account service, idle. It never fails as an operation: a failure becomes the
// unavailable account access, and the environment, once accepted, is kept for the model catalog. It
// touches neither the keychain nor the network.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/any_io_executor.hpp>

#include "app/account/account_client/corvane_model_service_credential_ownership.hpp"
#include "app/shared_values/corvane_service_environment.hpp"
#include "app/account/account_client/api/corvane_url_session.hpp"
#include "app/account/account_client/api/macos_corvane_client_identity.hpp"
#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/shared_values/account/corvane_account_composition_failure.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/information_dictionary.hpp"
#include "platform/keychain/generic_password_keychain.hpp"

namespace wayfern {

inline constexpr std::string_view kApplicationShortVersionKey = "CFBundleShortVersionString";

// The account service, or why there is none.
struct CorvaneAccountAccess {
  std::variant<std::shared_ptr<CorvaneAccountService>, CorvaneAccountCompositionFailure> value;

  // Nothing when unavailable.
  std::shared_ptr<CorvaneAccountService> service() const;
  const CorvaneAccountCompositionFailure* failure() const { return std::get_if<CorvaneAccountCompositionFailure>(&value); }
};

// What the agent runtime needs of the account.
struct CorvaneRuntimeDependencies {
  CorvaneServiceEnvironment environment;
  std::string serviceBaseURL;
  CorvaneModelServiceAuthentication modelServiceAuthentication;
  // The broker the account service uses too.
  std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider;
  CorvaneModelServiceCredentialOwnership credentialOwnership = CorvaneModelServiceCredentialOwnership::account;
};

struct CorvaneAccountWebConfiguration {
  CorvaneServiceEnvironment environment;
  std::string pricingURL;  // the web base URL with the one path component "pricing"
  friend bool operator==(const CorvaneAccountWebConfiguration&, const CorvaneAccountWebConfiguration&) = default;
};

struct CorvaneAccountCompositionResult {
  CorvaneAccountAccess access;
  // Present exactly when the access is available.
  std::optional<CorvaneRuntimeDependencies> runtimeDependencies = std::nullopt;
  std::optional<CorvaneAccountWebConfiguration> webConfiguration = std::nullopt;
  // Present once the configured environment was accepted, also when a later step failed.
  std::optional<CorvaneServiceEnvironment> environment = std::nullopt;
  // The native sign-in, which also takes the deep links of the running instance; with the service.
  std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator = nullptr;
};

struct CorvaneAccountCompositionInputs {
  // None when the package has no readable dictionary: the environment then counts as missing.
  const platform::InformationDictionary* bundle = nullptr;
  boost::asio::any_io_executor executor;
  std::shared_ptr<platform::GenericPasswordKeychain> keychain;
  std::shared_ptr<DesktopURLOpening> urlOpener;
  foundation::Clock* clock = nullptr;
  // The build's identity; the production one unless a test reaches a stand-in.
  MacOSCorvaneClientIdentity identity = MacOSCorvaneClientIdentity::production();
  // None: the client's own with the default configuration.
  std::shared_ptr<CorvaneURLSession> session = nullptr;
};

CorvaneAccountCompositionResult composeCorvaneAccount(CorvaneAccountCompositionInputs inputs);

}  // namespace wayfern
