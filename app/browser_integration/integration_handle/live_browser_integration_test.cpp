// The handle over the integration as the application composes it, on real files in a temporary home.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "app/browser_integration/testing/integration_service_fixture.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "libs/code_identity/code_signing_key.hpp"

namespace wayfern {
namespace {

using Distribution = CorvaneZurireviChromeDistribution;
using Handle = CorvaneZurireviBrowserIntegrationHandle;
using Phase = CorvaneZurireviBrowserIntegrationPhase;
using ManifestStatus = CorvaneZurireviBrowserManifestStatus;

class LiveBrowserIntegrationTest : public ::testing::Test {
 protected:
  template <class T>
  T run(boost::asio::awaitable<T> operation) {
    return foundation::testing::runToEnd(io_, std::move(operation));
  }
  std::shared_ptr<Handle> live(
      std::optional<CorvaneServiceEnvironment> environment = CorvaneServiceEnvironment::production,
      CorvaneZurireviExtensionIdentifiers identifiers = CorvaneZurireviExtensionIdentifiers::ofBuild()) {
    return Handle::makeLive(environment,
                            {.applicationPackage = fixture_.package(),
                             .locations = &locations_,
                             .identityCheck = fixture_.identityCheck(),
                             .teamIdentifier = codeSigningTeamIdentifier(fixture_.publicKey()),
                             .extensionIdentifiers = std::move(identifiers)},
                            clock_);
  }
  static std::optional<CorvaneZurireviBrowserIntegrationFailure> compositionFailure(const Handle& handle) {
    const auto* failure = std::get_if<CorvaneZurireviBrowserIntegrationFailure>(&handle.access().value);
    return failure ? std::optional(*failure) : std::nullopt;
  }
  bool manifestExists(Distribution distribution) const {
    return std::filesystem::exists(fixture_.store(distribution).destination().manifestPath);
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  testing::IntegrationServiceFixture fixture_;
  platform::ApplicationLocations locations_ = fixture_.locations();
};

TEST_F(LiveBrowserIntegrationTest, WithoutAServiceEnvironmentOrAHomeTheHandleIsUnavailable) {
  const auto withoutEnvironment = live(std::nullopt);
  EXPECT_EQ(withoutEnvironment->phase(), Phase::unavailable);
  EXPECT_EQ(compositionFailure(*withoutEnvironment),
            CorvaneZurireviBrowserIntegrationFailure::compositionUnavailable("corvaneServiceEnvironmentUnavailable"));
  EXPECT_EQ(
      run(withoutEnvironment->performStartupRefresh()),
      (BrowserIntegrationStartupReport{{"startup", "compositionUnavailable(corvaneServiceEnvironmentUnavailable)"}}));

  locations_ = platform::ApplicationLocations(platform::Environment::of({}));
  const auto withoutHome = live(CorvaneServiceEnvironment::development);
  EXPECT_EQ(withoutHome->failureCode(), "corvaneZurireviCompositionUnavailable");
  EXPECT_EQ(compositionFailure(*withoutHome),
            CorvaneZurireviBrowserIntegrationFailure::compositionUnavailable("browserIntegrationStorageUnavailable"));
}

TEST_F(LiveBrowserIntegrationTest, ABuildWithoutAProductionExtensionIDRegistersNoOriginAndSaysSo) {
  const auto handle = live(CorvaneServiceEnvironment::production,
                           {.developmentTest = CorvaneZurireviExtensionIdentifiers::ofBuild().developmentTest,
                            .production = ""});
  EXPECT_EQ(handle->phase(), Phase::unavailable);
  EXPECT_EQ(compositionFailure(*handle),
            CorvaneZurireviBrowserIntegrationFailure::compositionUnavailable("productionExtensionIDUnconfigured"));
  run(handle->registerDistribution(Distribution::stable));
  EXPECT_FALSE(run(handle->prepareConnection(Distribution::chromeForTesting)).has_value());
  EXPECT_FALSE(manifestExists(Distribution::stable));
  EXPECT_FALSE(manifestExists(Distribution::chromeForTesting));
}

TEST_F(LiveBrowserIntegrationTest, TheLiveHandleRegistersAndReportsThroughTheRealService) {
  const auto handle = live();
  ASSERT_FALSE(compositionFailure(*handle));
  EXPECT_EQ(handle->phase(), Phase::idle);

  run(handle->refresh());
  ASSERT_EQ(handle->phase(), Phase::ready);
  EXPECT_EQ(handle->snapshot(), run(fixture_.service()->snapshot()));
  EXPECT_TRUE(
      std::holds_alternative<CorvaneZurireviNativeHostStatus::Verified>(handle->snapshot()->nativeHostStatus.value));

  // The start-up refresh installs nothing that is absent.
  EXPECT_EQ(run(handle->performStartupRefresh()),
            (BrowserIntegrationStartupReport{{"google-chrome-stable", "registrationAbsent"},
                                             {"chrome-for-testing", "registrationAbsent"}}));
  EXPECT_FALSE(manifestExists(Distribution::stable));

  run(handle->registerDistribution(Distribution::stable));
  EXPECT_TRUE(manifestExists(Distribution::stable));
  EXPECT_EQ(handle->snapshot()->manifestStatus(Distribution::stable), ManifestStatus{ManifestStatus::Registered{}});
  const auto prepared = run(handle->prepareConnection(Distribution::chromeForTesting));
  ASSERT_TRUE(prepared.has_value());
  EXPECT_TRUE(manifestExists(Distribution::chromeForTesting));

  EXPECT_EQ(run(handle->performStartupRefresh()),
            (BrowserIntegrationStartupReport{{"google-chrome-stable", "registrationPrepared"},
                                             {"chrome-for-testing", "registrationPrepared"}}));

  // Registering what is registered is refused by the service, with its code on the handle.
  run(handle->registerDistribution(Distribution::stable));
  EXPECT_EQ(handle->phase(), Phase::failed);
  EXPECT_EQ(handle->failureCode(), "corvaneZurireviManifestStateChanged");
}

}  // namespace
}  // namespace wayfern
