#include "app/account/account_services/account_service/corvane_account_composition.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "foundation/concurrency/system_clock.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using CompositionFailure = CorvaneAccountCompositionFailure;

class CorvaneAccountCompositionTest : public ::testing::Test {
 protected:
  CorvaneAccountCompositionResult compose(std::optional<JsonObject> entries,
                                          MacOSCorvaneClientIdentity identity = MacOSCorvaneClientIdentity::production()) {
    if (entries) bundle_.emplace(std::move(*entries));
    return composeCorvaneAccount({.bundle = bundle_ ? &*bundle_ : nullptr,
                                  .executor = io_.get_executor(),
                                  .keychain = std::make_shared<platform::SimulatedKeychain>(),
                                  .urlOpener = nullptr,
                                  .clock = &clock_,
                                  .identity = std::move(identity),
                                  .session = nullptr});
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

  auto state = boost::asio::co_spawn(io_, service->state(), boost::asio::use_future);
  io_.run();
  EXPECT_EQ(state.get(), CorvaneAccountState(CorvaneAccountState::Idle{}));
}

}  // namespace
}  // namespace wayfern
