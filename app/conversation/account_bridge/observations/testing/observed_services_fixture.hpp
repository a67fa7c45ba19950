#pragma once
// The services a conversation page observes, real and in process, for the account bridge's tests: the
// model catalog service over the packaged catalog in a temporary resource folder (idle until loaded), the
// account service against the account service stand-in over HTTPS (signed in with the credential the
// stand-in issued), the settings handle and store over a real file in a temporary home, and the
// presentation model over them. Everything runs on the test's one io_context, driven by the helpers.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <memory>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/model_catalog_service/corvane_model_catalog_service.hpp"
#include "app/account/native_sign_in/macos_corvane_native_authenticator.hpp"
#include "app/conversation/account_bridge/observations/conversation_native_observations.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"
#include "app/model_catalog/corvane_model_families.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"
#include "platform/keychain/simulated_keychain.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace wayfern::testing {

class UnappliedAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

class ObservedServicesFixture : public ::testing::Test {
 protected:
  ObservedServicesFixture()
      : locations_(platform::Environment::of({{"XDG_DATA_HOME", (home_.path() / "data").string()},
                                              {"XDG_CONFIG_HOME", (home_.path() / "config").string()}})) {
    foundation::testing::writeTestFile(
        resources_.path() / "CorvaneModelCatalog.json",
        foundation::testing::readTestFile(foundation::testing::buildPath("CORVANE_MODEL_CATALOG_RESOURCE")));
    catalog_ = CorvaneModelCatalogBootstrap::from(CorvaneServiceEnvironment::production,
                                                  std::string(productionModelRouterBaseURL()),
                                                  CorvaneModelServiceCredentialOwnership::account, resources_.path())
                   .make(io_.get_executor(), blocking_)
                   .service();
    settings_ = makeSettingsAccess(locations_, io_.get_executor(), io_.get_executor(),
                                   std::make_shared<ConversationHistoryDeletedThreads>());
    presentation_ = WayfernSettingsPresentationModel::create(io_.get_executor(), settings_,
                                                             std::make_shared<UnappliedAppearance>(),
                                                             std::make_shared<EnvironmentSystemLocale>(platform::Environment::of({})));
    presentation_->start();
  }

  ~ObservedServicesFixture() override {
    io_.restart();
    io_.poll();
  }

  // The account service, signed in with the stand-in's credential (ready) or signed out.
  CorvaneAccountAccess composeAccount(bool signedIn) {
    auto keychain = std::make_shared<platform::SimulatedKeychain>();
    auto credentials =
        std::make_shared<MacOSCorvaneCredentialStore>(keychain, std::string(kCorvaneCredentialProductionAccount));
    if (signedIn) {
      EXPECT_TRUE(credentials->saveCredential(
          {std::string(stand_ins::AccountServiceStandIn::kIssuedAccessToken), std::nullopt, std::nullopt, std::nullopt}));
    }
    const auto executor = io_.get_executor();
    auto client =
        std::make_shared<MacOSCorvaneAPIClient>(executor, standInIdentity(), "1.4.0", sessionReaching(accountService_));
    auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(executor, credentials, client);
    auto devices =
        std::make_shared<MacOSCorvaneDeviceIdentifierStore>(keychain, std::string(kCorvaneDeviceIdentifierProductionAccount));
    auto authenticator = std::make_shared<MacOSCorvaneNativeAuthenticator>(
        executor, MacOSCorvaneNativeAuthenticator::Dependencies{standInIdentity(), client, broker, devices, nullptr,
                                                                &systemClock_});
    account_ = CorvaneAccountService::create(executor, {client, authenticator, broker, devices});
    (void)run(account_->refresh());
    return CorvaneAccountAccess{account_};
  }

  ConversationObservedServices services(CorvaneAccountAccess accounts) {
    return {CorvaneModelCatalogAccess{catalog_}, std::move(accounts), settings_, presentation_, io_.get_executor()};
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    io_.restart();
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
      io_.run_one_for(std::chrono::milliseconds(10));
    }
    if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) throw std::runtime_error("never answered");
    return result.get();
  }

  // Runs the context until `holds`, for at most `limit`; whether it held.
  bool runUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit = foundation::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    io_.restart();
    while (!holds() && std::chrono::steady_clock::now() < deadline) io_.run_one_for(std::chrono::milliseconds(10));
    return holds();
  }
  // Runs what is ready for `period`, so that a message that should not come has had its chance.
  void runFor(std::chrono::milliseconds period) { runUntil([] { return false; }, period); }

  void changeSettings(std::string modelRouteID) {
    ASSERT_TRUE(run(settings_.handle()->setPreferredComposerModel(std::move(modelRouteID), std::string("high"))));
  }

  foundation::testing::TemporaryDirectory home_;
  foundation::testing::TemporaryDirectory resources_;
  foundation::BlockingExecutor blocking_;
  foundation::SystemClock systemClock_;
  stand_ins::AccountServiceStandIn accountService_;
  platform::ApplicationLocations locations_;
  boost::asio::io_context io_;
  std::shared_ptr<CorvaneModelCatalogService> catalog_;
  std::shared_ptr<CorvaneAccountService> account_;
  WayfernSettingsAccess settings_ = WayfernSettingsAccess::unavailable({});
  std::shared_ptr<WayfernSettingsPresentationModel> presentation_;
};

}  // namespace wayfern::testing
