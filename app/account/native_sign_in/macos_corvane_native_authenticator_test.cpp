#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/loopback_http_test_client.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"

// The authenticator with the real broker and stores over a private Secret Service and a real callback
// server; the page is played over real HTTP by the URL opener. The account service is scripted.
namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Failure = CorvaneAuthenticationFailure;

const std::string kWebBase = "https://www.corvane-talvo.test";
const std::string kCallbackToken = "callback-token-0123456789";
const CorvaneUserProfile kUser{"user-1", "user@example.test", "", "", "email", "User"};

// What the sign-in page does once the browser shows it: answer through the loopback POST or the deep link.
class SignInPage final : public DesktopURLOpening {
 public:
  enum class Answer { post, deepLink, nothing, refuse };
  explicit SignInPage(Answer answer) : answer_(answer) {}

  boost::asio::awaitable<bool> openURL(std::string url) override {
    opened.push_back(url);
    if (answer_ == Answer::refuse) co_return false;
    const auto page = boost::urls::parse_uri(url).value();
    std::map<std::string, std::string> query;
    for (const auto& item : page.params()) query[item.key] = item.value;
    const auto port = static_cast<std::uint16_t>(std::stoi(query["native_port"]));
    const std::string nonce = query["native_nonce"];
    if (answer_ == Answer::post) {
      visitor_ = std::jthread([port, nonce] {
        const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
        testing::exchangeWithCallbackServer(port, testing::callbackRequest("OPTIONS", host + "Origin: " + kWebBase + "\r\n"));
        testing::exchangeWithCallbackServer(
            port, testing::callbackRequest("POST", host + "Origin: " + kWebBase + "\r\nContent-Type: application/json\r\n",
                                           R"({"token":")" + kCallbackToken + R"(","nonce":")" + nonce + R"("})"));
      });
    }
    if (answer_ == Answer::deepLink) deepLink = "corvane-talvo://auth/native-callback?nonce=" + nonce + "&token=" + kCallbackToken;
    co_return true;
  }

  std::vector<std::string> opened;
  std::string deepLink;

 private:
  Answer answer_;
  std::jthread visitor_;
};

class ScriptedAccountService final : public CorvaneClient {
 public:
  boost::asio::awaitable<Result<CorvaneUserResponse>> fetchUser(std::string accessToken, std::string deviceIdentifier) override {
    userRequests.emplace_back(accessToken, deviceIdentifier);
    co_return CorvaneUserResponse{kUser, issuedCredential};
  }
  boost::asio::awaitable<Result<CorvaneMembership>> fetchMembership(std::string) override {
    co_return std::unexpected(CorvaneClientFailure::transport(CorvaneResource::membership, -1));
  }
  boost::asio::awaitable<Result<CorvaneUsage>> fetchUsage(std::string) override {
    co_return std::unexpected(CorvaneClientFailure::transport(CorvaneResource::usage, -1));
  }
  boost::asio::awaitable<Result<CorvaneUserResponse>> refresh(std::string) override {
    co_return std::unexpected(CorvaneClientFailure::transport(CorvaneResource::refresh, -1));
  }
  boost::asio::awaitable<Result<void>> signOut(std::string accessToken) override {
    signedOutTokens.push_back(accessToken);
    co_return signOutAnswer;
  }

  std::optional<CorvaneCredential> issuedCredential;
  Result<void> signOutAnswer;
  std::vector<std::pair<std::string, std::string>> userRequests;
  std::vector<std::string> signedOutTokens;
};

class MacOSCorvaneNativeAuthenticatorTest : public ::testing::Test {
 protected:
  void makeAuthenticator(SignInPage::Answer answer) {
    page_ = std::make_shared<SignInPage>(answer);
    MacOSCorvaneClientIdentity identity{CorvaneServiceEnvironment::production, kWebBase, "https://models.corvane-talvo.test",
                                        CorvaneModelServiceAuthentication::legacyHeaders(), "corvane_talvo", "corvane-talvo"};
    authenticator_ = std::make_shared<MacOSCorvaneNativeAuthenticator>(
        io_.get_executor(),
        MacOSCorvaneNativeAuthenticator::Dependencies{
            identity, service_, broker_,
            std::make_shared<MacOSCorvaneDeviceIdentifierStore>(keychain_, std::string(kCorvaneDeviceIdentifierProductionAccount)),
            page_, &clock_});
  }
  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    return boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
  }
  template <typename T>
  T await(std::future<T> result) {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (result.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < limit) {
      io_.run_one_for(10ms);
    }
    if (result.wait_for(0s) != std::future_status::ready) throw std::runtime_error("the authenticator never answered");
    return result.get();
  }
  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return await(start(std::move(operation)));
  }
  std::optional<CorvaneCredential> stored() {
    auto loaded = MacOSCorvaneCredentialStore(keychain_, std::string(kCorvaneCredentialProductionAccount)).loadCredential();
    return loaded ? std::optional(*loaded) : std::nullopt;
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  foundation::SystemClock clock_;
  std::shared_ptr<platform::SecretServiceKeychain> keychain_ = std::make_shared<platform::SecretServiceKeychain>();
  std::shared_ptr<ScriptedAccountService> service_ = std::make_shared<ScriptedAccountService>();
  std::shared_ptr<MacOSCorvaneCredentialBroker> broker_ = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(keychain_, std::string(kCorvaneCredentialProductionAccount)), service_);
  std::shared_ptr<SignInPage> page_;
  std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator_;
  const CorvaneSignInAttemptID attempt_{foundation::Uuid::random()};
};

TEST_F(MacOSCorvaneNativeAuthenticatorTest, ThePagesPostSignsTheUserInAndStoresTheCallbackToken) {
  makeAuthenticator(SignInPage::Answer::post);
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

  ASSERT_EQ(service_->userRequests.size(), 1u);
  EXPECT_EQ(service_->userRequests[0].first, kCallbackToken);
  EXPECT_TRUE(foundation::Uuid::parse(service_->userRequests[0].second)) << "the device identifier goes along";
  EXPECT_EQ(stored(), (CorvaneCredential{kCallbackToken, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(await(broker_->currentAccessToken()), (CorvaneAccessToken{kCallbackToken, {1}}));
}

TEST_F(MacOSCorvaneNativeAuthenticatorTest, TheDeepLinkSignsInWithTheServicesCredential) {
  makeAuthenticator(SignInPage::Answer::deepLink);
  service_->issuedCredential = CorvaneCredential{"service-access-token", 2'000'000'000, "service-refresh-token", 2'100'000'000};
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
  EXPECT_EQ(stored(), service_->issuedCredential) << "the service's credential, not the callback token";
  EXPECT_FALSE(await(authenticator_->handleCallbackURL(page_->deepLink))) << "a second deep link finds nobody waiting";
}

TEST_F(MacOSCorvaneNativeAuthenticatorTest, CancellationEndsTheAttemptUndiagnosedAndRollsBackItsCredential) {
  makeAuthenticator(SignInPage::Answer::nothing);
  // Cancelled before it began: it fails at once, and the next sign-in with the same identifier runs.
  EXPECT_EQ(await(authenticator_->cancelSignIn(attempt_)), std::nullopt);
  EXPECT_EQ(await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english)),
            std::unexpected(Failure::callbackCancelled()));
  auto waiting = start(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english));
  while (page_->opened.empty()) io_.run_one_for(10ms);
  EXPECT_EQ(await(authenticator_->cancelSignIn(attempt_)), std::nullopt);
  EXPECT_EQ(await(std::move(waiting)), std::unexpected(Failure::callbackCancelled()));

  // A cancellation after the sign-in returned still clears what it stored, while its epoch is current.
  makeAuthenticator(SignInPage::Answer::post);
  const CorvaneSignInAttemptID late{foundation::Uuid::random()};
  ASSERT_TRUE(await(authenticator_->signIn(late, CorvaneNativeLoginLocale::english)));
  EXPECT_TRUE(stored());
  EXPECT_EQ(await(authenticator_->cancelSignIn(late)), std::nullopt);
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(MacOSCorvaneNativeAuthenticatorTest, ARefusedPageAndARepeatedAttemptAreDiagnosed) {
  makeAuthenticator(SignInPage::Answer::refuse);
  const auto refused = await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Failure::diagnosed(Failure::browserOpenFailed(), CorvaneSignInDiagnostics{}));
  EXPECT_EQ(await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english)),
            std::unexpected(Failure::diagnosed(Failure::signInAlreadyInProgress(), CorvaneSignInDiagnostics{})));
}

TEST_F(MacOSCorvaneNativeAuthenticatorTest, SignOutRemovesTheCredentialFirstThenTellsTheService) {
  makeAuthenticator(SignInPage::Answer::post);
  EXPECT_EQ(await(authenticator_->signOut()),
            CorvaneSignOutResult{CorvaneRemoteSignOutFailure::credentialResolution(CorvaneCredentialFailure::unavailable())});
  EXPECT_TRUE(service_->signedOutTokens.empty()) << "nothing to tell the service";

  ASSERT_TRUE(await(authenticator_->signIn(attempt_, CorvaneNativeLoginLocale::english)));
  const auto transport = CorvaneClientFailure::transport(CorvaneResource::signOut, -1004);
  service_->signOutAnswer = std::unexpected(transport);
  EXPECT_EQ(await(authenticator_->signOut()), CorvaneSignOutResult{CorvaneRemoteSignOutFailure::client(transport)});
  EXPECT_EQ(service_->signedOutTokens, std::vector<std::string>{kCallbackToken});
  EXPECT_EQ(stored(), std::nullopt) << "signed out locally although the service was not told";
}

}  // namespace
}  // namespace wayfern
