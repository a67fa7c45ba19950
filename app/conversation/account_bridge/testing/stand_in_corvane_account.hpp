#pragma once
// For the account bridge's tests: the real account service over the account service stand-in (HTTPS on
// the loopback interface), with the real credential broker, device store and native authenticator over
// a simulated keychain; the browser that shows the sign-in page is the test's. Signed in with the
// credential the stand-in issued, or signed out.
#include <memory>
#include <string>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"
#include "platform/keychain/simulated_keychain.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace wayfern::testing {

inline std::shared_ptr<CorvaneAccountService> standInCorvaneAccount(const boost::asio::any_io_executor& executor,
                                                                    const stand_ins::AccountServiceStandIn& standIn,
                                                                    std::shared_ptr<DesktopURLOpening> browser,
                                                                    foundation::Clock& clock, bool signedIn = false) {
  auto keychain = std::make_shared<platform::SimulatedKeychain>();
  auto credentials =
      std::make_shared<MacOSCorvaneCredentialStore>(keychain, std::string(kCorvaneCredentialProductionAccount));
  if (signedIn) {
    (void)credentials->saveCredential({std::string(stand_ins::AccountServiceStandIn::kIssuedAccessToken), std::nullopt,
                                       std::nullopt, std::nullopt});
  }
  auto client = std::make_shared<MacOSCorvaneAPIClient>(executor, standInIdentity(), "1.4.0", sessionReaching(standIn));
  auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(executor, credentials, client);
  auto devices =
      std::make_shared<MacOSCorvaneDeviceIdentifierStore>(keychain, std::string(kCorvaneDeviceIdentifierProductionAccount));
  auto authenticator = std::make_shared<MacOSCorvaneNativeAuthenticator>(
      executor, MacOSCorvaneNativeAuthenticator::Dependencies{standInIdentity(), client, broker, devices,
                                                              std::move(browser), &clock});
  return CorvaneAccountService::create(executor, {client, authenticator, broker, devices});
}

}  // namespace wayfern::testing
