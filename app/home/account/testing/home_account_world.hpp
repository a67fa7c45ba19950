#pragma once
// For the home account tests: the real account service over the account service stand-in (HTTPS), the
// real credential broker and native authenticator on an io_context thread of their own, and the person
// at the browser's sign-in page, whose page reaches the authenticator's loopback callback server over
// real HTTP.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>
#include <thread>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/testing/sign_in_page_player.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/keychain/simulated_keychain.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace wayfern::testing {

// The person at the sign-in page: signs in (the page posts the token to the callback server), walks away
// (nothing ever arrives), or the desktop has no browser to open the page.
enum class SignInPerson { signsIn, walksAway, hasNoBrowser };

class HomeAccountWorld {
 public:
  HomeAccountWorld() = default;
  ~HomeAccountWorld() { stop(); }
  // Ends the service's thread; what its tasks still hold is then released on the caller's thread, when the
  // world goes (an account service must never be destroyed on its own strand).
  void stop() {
    work_.reset();
    io_.stop();
    if (runner_.joinable()) runner_.join();
  }
  HomeAccountWorld(const HomeAccountWorld&) = delete;
  HomeAccountWorld& operator=(const HomeAccountWorld&) = delete;

  std::shared_ptr<CorvaneAccountService> compose(SignInPerson person) {
    const auto answer = person == SignInPerson::signsIn     ? SignInPagePlayer::Answer::post
                        : person == SignInPerson::walksAway ? SignInPagePlayer::Answer::nothing
                                                            : SignInPagePlayer::Answer::refuse;
    page_ = std::make_shared<SignInPagePlayer>(answer, stand_ins::AccountServiceStandIn::webBaseURL(),
                                               "callback-token-0123456789");
    const auto executor = io_.get_executor();
    auto keychain = std::make_shared<platform::SimulatedKeychain>();
    auto credentials =
        std::make_shared<MacOSCorvaneCredentialStore>(keychain, std::string(kCorvaneCredentialProductionAccount));
    auto client = std::make_shared<MacOSCorvaneAPIClient>(executor, standInIdentity(), "1.4.0", sessionReaching(accountService_));
    auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(executor, credentials, client);
    auto devices = std::make_shared<MacOSCorvaneDeviceIdentifierStore>(
        keychain, std::string(kCorvaneDeviceIdentifierProductionAccount));
    auto authenticator = std::make_shared<MacOSCorvaneNativeAuthenticator>(
        executor, MacOSCorvaneNativeAuthenticator::Dependencies{standInIdentity(), client, broker, devices, page_, &clock_});
    return CorvaneAccountService::create(executor, {client, authenticator, broker, devices});
  }

  boost::asio::io_context& io() { return io_; }
  stand_ins::AccountServiceStandIn& accountService() { return accountService_; }

 private:
  stand_ins::AccountServiceStandIn accountService_;
  foundation::SystemClock clock_;
  std::shared_ptr<SignInPagePlayer> page_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{
      boost::asio::make_work_guard(io_)};
  std::thread runner_{[this] { io_.run(); }};
};

}  // namespace wayfern::testing
