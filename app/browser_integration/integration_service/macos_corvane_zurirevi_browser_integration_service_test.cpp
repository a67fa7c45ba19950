#include "app/browser_integration/integration_service/macos_corvane_zurirevi_browser_integration_service.hpp"

#include <sys/stat.h>

#include <boost/asio/io_context.hpp>


#include <gtest/gtest.h>

#include "app/browser_integration/testing/bound_socket_file.hpp"
#include "app/browser_integration/testing/integration_service_fixture.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Distribution = CorvaneZurireviChromeDistribution;
using IntegrationFailure = CorvaneZurireviBrowserIntegrationFailure;
using ManifestStatus = CorvaneZurireviBrowserManifestStatus;
using Discovery = CorvaneZurireviExtensionHostDiscoveryStatus;
using Snapshot = CorvaneZurireviBrowserIntegrationSnapshot;

class BrowserIntegrationServiceTest : public ::testing::Test {
 protected:
  template <class T>
  T run(boost::asio::awaitable<T> operation) {
    return foundation::testing::runToEnd(io_, std::move(operation));
  }
  Snapshot snapshot(MacOSCorvaneZurireviBrowserIntegrationService& service) { return run(service.snapshot()); }
  std::vector<CorvaneZurireviBrowserManifestSnapshot> manifests(ManifestStatus stable, ManifestStatus forTesting) {
    return {{Distribution::stable, std::move(stable)}, {Distribution::chromeForTesting, std::move(forTesting)}};
  }
  std::string manifestPath(Distribution distribution) const { return fixture_.store(distribution).destination().manifestPath; }

  boost::asio::io_context io_;
  testing::IntegrationServiceFixture fixture_;
};

const ManifestStatus kAbsent{ManifestStatus::Absent{}};
const ManifestStatus kRegistered{ManifestStatus::Registered{}};

TEST_F(BrowserIntegrationServiceTest, AFirstSnapshotReportsEveryPartOfTheIntegration) {
  const auto service = fixture_.service();
  const Snapshot expected{
      .extensionStatus = {CorvaneZurireviExtensionStatus::Expected{
          {CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction,
           CorvaneZurireviExtensionIdentifiers::ofBuild().production,
           CorvaneZurireviExtensionExpectationSource::serviceEnvironmentCatalog}}},
      .nativeHostStatus = {CorvaneZurireviNativeHostStatus::Verified{
          {"ai.corvane.talvo.corvane-operator-native-host", {kThisProgramArchitecture}, true, true,
           CorvaneZurireviBundledArtifactSource::applicationBundle}}},
      .manifests = manifests(kAbsent, kAbsent),
      .extensionHostDiscoveryStatus = {Discovery::NotDiscovered{}},
      .browserProgramProviderArtifactStatus = {CorvaneZurireviBrowserProgramProviderArtifactStatus::BundledArtifactVerified{
          {"ai.corvane.talvo.browser-program-provider", {kThisProgramArchitecture},
           testing::SignedHelperPackage::digestOf(fixture_.provider), true,
           CorvaneZurireviBundledArtifactSource::applicationBundle}}},
  };
  EXPECT_EQ(snapshot(*service), expected);
}

TEST_F(BrowserIntegrationServiceTest, RegisterInstallsOnlyWhereNothingIsRegistered) {
  const auto service = fixture_.service();
  const auto registered = run(service->registerDistribution(Distribution::stable));
  ASSERT_TRUE(registered) << registered.error().code();
  EXPECT_EQ(registered->manifests, manifests(kRegistered, kAbsent));
  EXPECT_TRUE(fs::exists(manifestPath(Distribution::stable)));

  const auto bytes = foundation::testing::readTestFile(manifestPath(Distribution::stable));
  EXPECT_EQ(run(service->registerDistribution(Distribution::stable)),
            BrowserIntegrationResult(std::unexpected(IntegrationFailure::actionDoesNotMatchState(Distribution::stable))));
  EXPECT_EQ(run(service->reregister(Distribution::stable)),
            BrowserIntegrationResult(std::unexpected(IntegrationFailure::actionDoesNotMatchState(Distribution::stable))));
  EXPECT_EQ(run(service->reregister(Distribution::chromeForTesting)),
            BrowserIntegrationResult(
                std::unexpected(IntegrationFailure::actionDoesNotMatchState(Distribution::chromeForTesting))));
  EXPECT_EQ(foundation::testing::readTestFile(manifestPath(Distribution::stable)), bytes);
  EXPECT_FALSE(fs::exists(manifestPath(Distribution::chromeForTesting)));
}

TEST_F(BrowserIntegrationServiceTest, ReregisterBringsAnOutdatedManifestUpToDate) {
  const auto moved = fixture_.root() / "moved" / std::string(kNativeHostExecutableName);
  ASSERT_TRUE(run(fixture_.service(std::nullopt, moved)->registerDistribution(Distribution::chromeForTesting)));
  const auto service = fixture_.service();
  EXPECT_EQ(snapshot(*service).manifests, manifests(kAbsent, ManifestStatus{ManifestStatus::UpdateRequired{}}));
  EXPECT_EQ(run(service->registerDistribution(Distribution::chromeForTesting)),
            BrowserIntegrationResult(
                std::unexpected(IntegrationFailure::actionDoesNotMatchState(Distribution::chromeForTesting))));
  const auto updated = run(service->reregister(Distribution::chromeForTesting));
  ASSERT_TRUE(updated) << updated.error().code();
  EXPECT_EQ(updated->manifests, manifests(kAbsent, kRegistered));
}

TEST_F(BrowserIntegrationServiceTest, AManifestWithOneByteChangedIsForeignAndLeftUntouched) {
  const auto service = fixture_.service();
  ASSERT_TRUE(run(service->registerDistribution(Distribution::stable)));
  const auto path = manifestPath(Distribution::stable);
  const auto changed = foundation::testing::readTestFile(path) + " ";
  foundation::testing::writeTestFile(path, changed);
  ::chmod(path.c_str(), 0600);

  const ManifestStatus foreign{ManifestStatus::Conflict{"nativeMessagingForeignManifestConflict"}};
  EXPECT_EQ(snapshot(*service).manifests, manifests(foreign, kAbsent));
  for (auto operation : {&MacOSCorvaneZurireviBrowserIntegrationService::registerDistribution,
                         &MacOSCorvaneZurireviBrowserIntegrationService::reregister}) {
    const auto result = run(((*service).*operation)(Distribution::stable));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), IntegrationFailure::Case::manifest);
    EXPECT_EQ(result.error().code(), "nativeMessagingForeignManifestConflict");
  }
  EXPECT_EQ(foundation::testing::readTestFile(path), changed);
}

TEST_F(BrowserIntegrationServiceTest, ADistributionWithoutAStoreIsStillReportedSecond) {
  auto stores = fixture_.allStores();
  stores.erase(Distribution::stable);
  const auto service = fixture_.service(std::move(stores));
  EXPECT_EQ(snapshot(*service).manifests,
            manifests(ManifestStatus{ManifestStatus::Conflict{"corvaneZurireviBrowserTargetUnavailable"}}, kAbsent));
  EXPECT_EQ(run(service->registerDistribution(Distribution::stable)),
            BrowserIntegrationResult(std::unexpected(IntegrationFailure::targetUnavailable(Distribution::stable))));
}

TEST_F(BrowserIntegrationServiceTest, AHostThatFailsVerificationStopsRegistrationButNotTheSnapshot) {
  fs::remove(fixture_.host);
  const auto service = fixture_.service();
  const auto result = run(service->registerDistribution(Distribution::stable));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), IntegrationFailure::nativeHost(CorvaneZurireviNativeHostVerificationFailure::fileUnavailable(
                                {"lstat", ENOENT})));
  EXPECT_FALSE(fs::exists(fs::path(manifestPath(Distribution::stable)).parent_path()));
  const auto current = snapshot(*service);
  EXPECT_EQ(current.nativeHostStatus, CorvaneZurireviNativeHostStatus{
                                          CorvaneZurireviNativeHostStatus::Unavailable{"nativeHostFileUnavailable"}});
  EXPECT_EQ(current.manifests, manifests(kAbsent, kAbsent));
}

// A record written as the host writes it, with its socket bound in the socket directory.
void publishHost(const testing::IntegrationServiceFixture& fixture, const std::string& discoveryID, pid_t pid) {
  const auto places = fixture.discovery();
  for (const auto& directory : {places.recordDirectory, places.socketDirectory}) {
    fs::create_directories(directory);
    fs::permissions(directory, fs::perms(0700));
  }
  const native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord record{
      1, "2.0.0", "browser", "connection", discoveryID, "5bd8a3d2-6a0d-4b7e-8d0c-1f2e3d4c5b6a",
      (places.socketDirectory / native_host_discovery::hostSocketFileName(discoveryID)).string(), pid,
      "ai.corvane.talvo.corvane-operator-native-host", codeSigningTeamIdentifier(fixture.publicKey()), "1.0.0", "1", "1"};
  const auto file = places.recordDirectory / native_host_discovery::discoveryRecordFileName(discoveryID);
  foundation::testing::writeTestFile(file, native_host_discovery::encodeDiscoveryRecord(record));
  fs::permissions(file, fs::perms(0600));
  testing::bindSocketFile(record.socketPath);
}

TEST_F(BrowserIntegrationServiceTest, DiscoveryIsReportedForTheWholeSnapshot) {
  const auto service = fixture_.service();
  publishHost(fixture_, "0f8fad5b-d9cb-469f-a165-70867728950e", ::getpid());
  const auto found = snapshot(*service).extensionHostDiscoveryStatus;
  ASSERT_TRUE(std::holds_alternative<Discovery::Discovered>(found.value));
  const auto& connections = std::get<Discovery::Discovered>(found.value).value.connections;
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections.front().hostProcessIdentifier, ::getpid());

  // One record that is not valid makes the evidence unavailable, not only that record.
  const auto bad = fixture_.discovery().recordDirectory / "7c9e6679-7425-40de-944b-e07fc1f90ae7.json";
  foundation::testing::writeTestFile(bad, "{}");
  fs::permissions(bad, fs::perms(0600));
  EXPECT_EQ(snapshot(*service).extensionHostDiscoveryStatus, Discovery{Discovery::EvidenceUnavailable{}});
}

// Operations asked for together run one at a time: the second registration sees the first one's manifest.
TEST_F(BrowserIntegrationServiceTest, OperationsAskedForTogetherRunOneAtATime) {
  const auto service = fixture_.service();
  auto first = foundation::testing::futureOfAwaitable(io_.get_executor(), service->registerDistribution(Distribution::stable));
  auto second = foundation::testing::futureOfAwaitable(io_.get_executor(), service->registerDistribution(Distribution::stable));
  auto during = foundation::testing::futureOfAwaitable(io_.get_executor(), service->snapshot());
  io_.run();
  const auto firstResult = first.get();
  ASSERT_TRUE(firstResult) << firstResult.error().code();
  EXPECT_EQ(second.get(),
            BrowserIntegrationResult(std::unexpected(IntegrationFailure::actionDoesNotMatchState(Distribution::stable))));
  EXPECT_EQ(during.get().manifests, manifests(kRegistered, kAbsent));
}

}  // namespace
}  // namespace wayfern
