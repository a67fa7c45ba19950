#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/testing/sign_in_page_player.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "foundation/testing/io_context_wait.hpp"

// The authenticator with the real account API client against the account service stand-in (HTTPS), the
// real broker and stores over a private Secret Service, and a real callback server; the page is played
// over real HTTP by the URL opener.
namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using AuthFailure = CorvaneAuthenticationFailure;
using stand_ins::AccountServiceStandIn;

const std::string kWebBase = AccountServiceStandIn::webBaseURL();
const std::string kCallbackToken = "callback-token-0123456789";
// The stand-in's default user.
const CorvaneUserProfile kUser{"user-1", "person@example.test", "", "https://localhost/avatar.png", "email", "Person"};
// The credential the stand-in's default user record carries.
const CorvaneCredential kServiceCredential{std::string(AccountServiceStandIn::kIssuedAccessToken), 4'102'444'800,
                                           std::string(AccountServiceStandIn::kIssuedRefreshToken), 4'105'036'800};

// The user record without a credential: the callback token itself becomes the credential.
stand_ins::StandInResponse userWithoutCredential() {
  foundation::Json user = AccountServiceStandIn::defaultUserRecord();
  user.ifObject()->erase("token");
  return AccountServiceStandIn::envelope(0, "success", std::move(user));
}

class MacOSCorvaneNativeAuthenticatorTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::waitForIdleReportingQueue(); }
  using SignInPagePlayer = testing::SignInPagePlayer;

  void makeAuthenticator(SignInPagePlayer::Answer answer) {
    page_ = std::make_shared<testing::SignInPagePlayer>(answer, kWebBase, kCallbackToken);
    authenticator_ = std::make_shared<MacOSCorvaneNativeAuthenticator>(
        io_.get_executor(),
        MacOSCorvaneNativeAuthenticator::Dependencies{
            testing::standInIdentity(), client_, broker_,
            std::make_shared<MacOSCorvaneDeviceIdentifierStore>(keychain_, std::string(kCorvaneDeviceIdentifierProductionAccount)),
            page_, &clock_});
  }
  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
  }
  template <typename T>
  T await(std::future<T> result) {
    return foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the authenticator");
  }
  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return await(start(std::move(operation)));
  }
  std::optional<CorvaneCredential> stored() {
    auto loaded = MacOSCorvaneCredentialStore(keychain_, std::string(kCorvaneCredentialProductionAccount)).loadCredential();
    return loaded ? std::optional(*loaded) : std::nullopt;
  }

  std::vector<std::string> signedOutTokens() const {
    std::vector<std::string> tokens;
    for (const auto& request : service_.requestsFor(AccountServiceStandIn::kLogoutPath)) {
      tokens.push_back(request.header("Authorization").value_or(""));
    }
    return tokens;
  }

  testing::IdleReportingQueue idleBefore_;
  AccountServiceStandIn service_;
  testing::ScopedRecordingClient reporter_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  foundation::SystemClock clock_;
  std::shared_ptr<platform::SecretServiceKeychain> keychain_ = std::make_shared<platform::SecretServiceKeychain>();
  std::shared_ptr<MacOSCorvaneAPIClient> client_ = std::make_shared<MacOSCorvaneAPIClient>(
      io_.get_executor(), testing::standInIdentity(), "1.2.3", testing::sessionReaching(service_));
  std::shared_ptr<MacOSCorvaneCredentialBroker> broker_ = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(keychain_, std::string(kCorvaneCredentialProductionAccount)), client_);
  std::shared_ptr<testing::SignInPagePlayer> page_;
  std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator_;
  const CorvaneSignInAttemptID attempt_{foundation::Uuid::random()};
};

TEST_F(MacOSCorvaneNativeAuthenticatorTest, ThePagesPostSignsTheUserInAndStoresTheCallbackToken) {
  makeAuthenticator(SignInPagePlayer::Answer::post);
  service_.script(AccountServiceStandIn::kUserInfoPath, userWithoutCredential());
  EXPECT_EQ(await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english)), kUser);

  ASSERT_EQ(page_->opened.size(), 1u);
  const auto url = boost::urls::parse_uri(page_->opened[0]).value();
  EXPECT_EQ(std::string(url.scheme()) + "://" + std::string(url.encoded_host()), kWebBase);
  EXPECT_EQ(url.encoded_path(), "/en/auth/native");
  std::vector<std::string> names;
  for (const auto& item : url.params()) names.push_back(item.key);
  EXPECT_EQ(names, (std::vector<std::string>{"native_port", "native_nonce", "app"}));
  const std::string nonce = (*url.params().find("native_nonce")).value;
  EXPECT_EQ(nonce.size(), 64u);
  EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ((*url.params().find("app")).value, "corvane_talvo");

  const auto userRequests = service_.requestsFor(AccountServiceStandIn::kUserInfoPath);
  ASSERT_EQ(userRequests.size(), 1u);
  EXPECT_EQ(userRequests[0].header("Authorization"), kCallbackToken);
  const auto userURL = boost::urls::parse_origin_form(userRequests[0].target).value();
  const auto deviceIdentifier = userURL.params().find("device_id");
  ASSERT_NE(deviceIdentifier, userURL.params().end());
  EXPECT_TRUE(foundation::Uuid::parse((*deviceIdentifier).value)) << "the device identifier goes along";
  EXPECT_EQ(stored(), (CorvaneCredential{kCallbackToken, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(await(broker_->currentAccessToken()), (CorvaneAccessToken{kCallbackToken, {1}}));
}

TEST_F(MacOSCorvaneNativeAuthenticatorTest, TheDeepLinkSignsInWithTheServicesCredential) {
  makeAuthenticator(SignInPagePlayer::Answer::deepLink);
  auto signingIn = start(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::japanese));
  while (page_->deepLink.empty()) io_.run_one_for(10ms);
  // Unparsable links are turned away; one for another place is not even recorded.
  EXPECT_FALSE(await(authenticator_->handleCallbackURL("corvane-talvo://elsewhere/native-callback?token=x&nonce=y")));
  EXPECT_FALSE(await(authenticator_->handleCallbackURL(page_->deepLink + "&extra=1")));
  std::string upperCase = page_->deepLink;
  for (auto position = upperCase.find("nonce=") + 6; position < upperCase.find('&'); ++position) {
    upperCase[position] = static_cast<char>(std::toupper(upperCase[position]));
  }
  EXPECT_FALSE(await(authenticator_->handleCallbackURL(upperCase)));
  EXPECT_TRUE(await(authenticator_->handleCallbackURL(page_->deepLink)));
  EXPECT_EQ(await(std::move(signingIn)), kUser);
  EXPECT_EQ(stored(), kServiceCredential) << "the service's credential, not the callback token";
  EXPECT_FALSE(await(authenticator_->handleCallbackURL(page_->deepLink))) << "a second deep link finds nobody waiting";
}

TEST_F(MacOSCorvaneNativeAuthenticatorTest, CancellationEndsTheAttemptUndiagnosedAndRollsBackItsCredential) {
  makeAuthenticator(SignInPagePlayer::Answer::nothing);
  // Cancelled before it began: it fails at once, and the next sign-in with the same identifier runs.
  EXPECT_EQ(await(authenticator_->cancelSignIn(attempt_)), std::nullopt);
  EXPECT_EQ(await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english)),
            std::unexpected(AuthFailure::callbackCancelled()));
  auto waiting = start(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english));
  while (page_->opened.empty()) io_.run_one_for(10ms);
  EXPECT_EQ(await(authenticator_->cancelSignIn(attempt_)), std::nullopt);
  EXPECT_EQ(await(std::move(waiting)), std::unexpected(AuthFailure::callbackCancelled()));

  // A cancellation after the sign-in returned still clears what it stored, while its epoch is current.
  makeAuthenticator(SignInPagePlayer::Answer::post);
  const CorvaneSignInAttemptID late{foundation::Uuid::random()};
  ASSERT_TRUE(await(authenticator_->signIn(late, CorvaneNativeLoginLocale::english)));
  EXPECT_TRUE(stored());
  EXPECT_EQ(await(authenticator_->cancelSignIn(late)), std::nullopt);
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(MacOSCorvaneNativeAuthenticatorTest, ARefusedPageAndARepeatedAttemptAreDiagnosed) {
  makeAuthenticator(SignInPagePlayer::Answer::refuse);
  const auto refused = await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), AuthFailure::diagnosed(AuthFailure::browserOpenFailed(), CorvaneSignInDiagnostics{}));
  EXPECT_EQ(await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english)),
            std::unexpected(
                AuthFailure::diagnosed(AuthFailure::signInAlreadyInProgress(), CorvaneSignInDiagnostics{})));
}

TEST_F(MacOSCorvaneNativeAuthenticatorTest, SignOutRemovesTheCredentialFirstThenTellsTheService) {
  makeAuthenticator(SignInPagePlayer::Answer::post);
  EXPECT_EQ(await(authenticator_->signOut()),
            CorvaneSignOutResult{CorvaneRemoteSignOutFailure::credentialResolution(CorvaneCredentialFailure::unavailable())});
  EXPECT_TRUE(signedOutTokens().empty()) << "nothing to tell the service";

  ASSERT_TRUE(await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english)));
  EXPECT_EQ(await(authenticator_->signOut()), CorvaneSignOutResult{});
  EXPECT_EQ(stored(), std::nullopt);

  // The service drops the connection: signed out locally all the same.
  ASSERT_TRUE(await(authenticator_->signIn(CorvaneSignInAttemptID{foundation::Uuid::random()},
                                           CorvaneNativeLoginLocale::english)));
  service_.script(AccountServiceStandIn::kLogoutPath, stand_ins::StandInResponse{.dropConnection = true});
  const auto dropped = await(authenticator_->signOut());
  ASSERT_TRUE(dropped && dropped->remoteFailure);
  const auto* clientFailure = std::get_if<CorvaneClientFailure>(&dropped->remoteFailure->payload());
  ASSERT_NE(clientFailure, nullptr);
  EXPECT_EQ(clientFailure->kind(), CorvaneClientFailure::Case::transport);
  EXPECT_EQ(signedOutTokens(), (std::vector<std::string>{kServiceCredential.accessToken, kServiceCredential.accessToken}));
  EXPECT_EQ(stored(), std::nullopt) << "signed out locally although the service was not told";
}

}  // namespace
}  // namespace wayfern
