#include "app/account/account_services/account_service/corvane_account_composition.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <future>
#include <thread>

#include "app/account/account_client/api/development_account_network.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/environment.hpp"
#include "platform/keychain/simulated_keychain.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"
#include "stand_ins/browser/local_account_sign_in.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using CompositionFailure = CorvaneAccountCompositionFailure;

class CorvaneAccountCompositionTest : public ::testing::Test {
 protected:
  CorvaneAccountCompositionResult compose(std::optional<JsonObject> entries,
                                          MacOSCorvaneClientIdentity identity = MacOSCorvaneClientIdentity::production(),
                                          std::shared_ptr<DesktopURLOpening> urlOpener = nullptr,
                                          std::shared_ptr<CorvaneURLSession> session = nullptr) {
    if (entries) bundle_.emplace(std::move(*entries));
    return composeCorvaneAccount({.bundle = bundle_ ? &*bundle_ : nullptr,
                                  .executor = io_.get_executor(),
                                  .keychain = std::make_shared<platform::SimulatedKeychain>(),
                                  .urlOpener = std::move(urlOpener),
                                  .clock = &clock_,
                                  .identity = std::move(identity),
                                  .session = std::move(session)});
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  std::optional<platform::InformationDictionary> bundle_;
};

JsonObject dictionary(Json environment, std::optional<Json> version = Json("1.4.0")) {
  JsonObject entries{{"WayfernCorvaneEnvironment", std::move(environment)}};
  if (version) entries.emplace("CFBundleShortVersionString", std::move(*version));
  return entries;
}

TEST_F(CorvaneAccountCompositionTest, OnlyTheBuildsOwnEnvironmentWithAVersionComposes) {
  MacOSCorvaneClientIdentity foreignWebSite = MacOSCorvaneClientIdentity::production();
  foreignWebSite.webBaseURL = "https://elsewhere.invalid";
  struct Case {
    const char* name;
    std::optional<JsonObject> entries;
    MacOSCorvaneClientIdentity identity;
    CompositionFailure failure;
    std::optional<CorvaneServiceEnvironment> environment;
  };
  const auto production = MacOSCorvaneClientIdentity::production();
  const Case cases[] = {
      {"no dictionary", std::nullopt, production, CompositionFailure::environmentConfigurationMissing(), std::nullopt},
      {"no key", JsonObject{{"CFBundleShortVersionString", "1.4.0"}}, production,
       CompositionFailure::environmentConfigurationMissing(), std::nullopt},
      {"a number", dictionary(Json(1)), production, CompositionFailure::environmentConfigurationMissing(), std::nullopt},
      {"a boolean", dictionary(Json(true)), production, CompositionFailure::environmentConfigurationMissing(), std::nullopt},
      {"development", dictionary(Json("development")), production,
       CompositionFailure::environmentConfigurationInvalid("development"), std::nullopt},
      {"capitalised", dictionary(Json("Production")), production,
       CompositionFailure::environmentConfigurationInvalid("Production"), std::nullopt},
      {"leading blank", dictionary(Json(" production")), production,
       CompositionFailure::environmentConfigurationInvalid(" production"), std::nullopt},
      {"empty", dictionary(Json("")), production, CompositionFailure::environmentConfigurationInvalid(""), std::nullopt},
      {"another web site", dictionary(Json("production")), foreignWebSite,
       CompositionFailure::clientIdentity(MacOSCorvaneClientIdentityFailure::webBaseURLInvalid),
       CorvaneServiceEnvironment::production},
      {"empty version", dictionary(Json("production"), Json("")), production,
       CompositionFailure::applicationVersionInvalid(), CorvaneServiceEnvironment::production},
      {"no version", dictionary(Json("production"), std::nullopt), production,
       CompositionFailure::applicationVersionInvalid(), CorvaneServiceEnvironment::production},
      {"version as a number", dictionary(Json("production"), Json(14)), production,
       CompositionFailure::applicationVersionInvalid(), CorvaneServiceEnvironment::production},
  };
  for (const auto& c : cases) {
    bundle_.reset();
    const auto result = compose(c.entries, c.identity);
    ASSERT_NE(result.access.failure(), nullptr) << c.name;
    EXPECT_EQ(*result.access.failure(), c.failure) << c.name;
    EXPECT_EQ(result.environment, c.environment) << c.name;
    EXPECT_FALSE(result.runtimeDependencies) << c.name;
    EXPECT_FALSE(result.webConfiguration) << c.name;
  }
}

TEST_F(CorvaneAccountCompositionTest, AComposedAccountIsIdleAndSharesItsBrokerWithTheRuntime) {
  const auto result = compose(dictionary(Json("production")));
  const auto service = result.access.service();
  ASSERT_TRUE(service);
  const auto& identity = MacOSCorvaneClientIdentity::production();
  EXPECT_EQ(result.environment, CorvaneServiceEnvironment::production);
  EXPECT_EQ(result.webConfiguration,
            (CorvaneAccountWebConfiguration{CorvaneServiceEnvironment::production, identity.webBaseURL + "/pricing"}));
  ASSERT_TRUE(result.runtimeDependencies);
  EXPECT_EQ(result.runtimeDependencies->serviceBaseURL, identity.modelServiceBaseURL);
  EXPECT_EQ(result.runtimeDependencies->modelServiceAuthentication, identity.modelServiceAuthentication);
  EXPECT_EQ(result.runtimeDependencies->credentialOwnership, CorvaneModelServiceCredentialOwnership::account);
  EXPECT_TRUE(std::dynamic_pointer_cast<MacOSCorvaneCredentialBroker>(result.runtimeDependencies->accessTokenProvider));

  auto state = foundation::testing::futureOfAwaitable(io_.get_executor(), service->state());
  io_.run();
  EXPECT_EQ(state.get(), CorvaneAccountState(CorvaneAccountState::Idle{}));
}

// The person's browser on the development network: it continues as the stand-in's local account and hands
// the deep link to the sign-in, on a thread of its own as a browser runs beside the application.
class LocalAccountBrowser final : public DesktopURLOpening {
 public:
  LocalAccountBrowser(stand_ins::BrowserNetwork network, boost::asio::io_context& io) : network_(std::move(network)), io_(io) {}
  ~LocalAccountBrowser() override { finish(); }

  boost::asio::awaitable<bool> openURL(std::string url) override {
    opened_ = url;
    browsing_ = std::thread([this, url] {
      const auto deepLink = stand_ins::continueAsLocalAccount(url, network_);
      if (deepLink) foundation::spawnTask(io_, authenticator_->handleCallbackURL(*deepLink), "callback URL handling");
    });
    co_return true;
  }
  void finish() {
    if (browsing_.joinable()) browsing_.join();
  }

  std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator_;
  std::string opened_;

 private:
  stand_ins::BrowserNetwork network_;
  boost::asio::io_context& io_;
  std::thread browsing_;
};

TEST_F(CorvaneAccountCompositionTest, TheDevelopmentNetworkSignsInAgainstTheStandInUnderTheProductionOrigin) {
  stand_ins::AccountServiceStandIn accountService;
  const auto& production = MacOSCorvaneClientIdentity::production();
  const std::string host = production.webBaseURL.substr(std::string_view("https://").size());
  const std::string connectTo = host + ":443:127.0.0.1:" + std::to_string(accountService.port());
  const auto network = developmentAccountNetwork(
      platform::Environment::of({{kDevelopmentAccountConnectToVariable, connectTo},
                                 {kDevelopmentAccountCertificateAuthorityVariable,
                                  stand_ins::AccountServiceStandIn::certificateAuthorityFile()}}),
      true);
  ASSERT_TRUE(network.has_value()) << network.error();
  ASSERT_TRUE(network->has_value());
  auto browser = std::make_shared<LocalAccountBrowser>(
      stand_ins::BrowserNetwork{.certificateAuthority = stand_ins::AccountServiceStandIn::certificateAuthorityFile(),
                                .connectTo = connectTo},
      io_);
  const auto result =
      compose(dictionary(Json("production")), production, browser, std::make_shared<CorvaneURLSession>(**network));
  const auto service = result.access.service();
  ASSERT_TRUE(service);
  browser->authenticator_ = result.authenticator;

  auto running = boost::asio::make_work_guard(io_);
  std::thread runner([this] { io_.run(); });
  auto profile = foundation::testing::futureOfAwaitable(io_.get_executor(), service->signIn(CorvaneNativeLoginLocale::english));
  const bool answered = profile.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  browser->finish();
  const auto state = answered ? std::optional(foundation::testing::futureOfAwaitable(io_.get_executor(), service->state()).get())
                              : std::nullopt;
  io_.stop();
  runner.join();

  ASSERT_TRUE(answered) << "the sign-in did not end";
  EXPECT_TRUE(profile.get().has_value());
  EXPECT_TRUE(browser->opened_.starts_with(production.webBaseURL + "/en/auth/native?")) << browser->opened_;
  ASSERT_TRUE(state);
  EXPECT_EQ(state->kind(), CorvaneAccountState::Case::ready);
  EXPECT_FALSE(accountService.requestsFor(stand_ins::AccountServiceStandIn::kUserInfoPath).empty());
}

}  // namespace
}  // namespace wayfern
