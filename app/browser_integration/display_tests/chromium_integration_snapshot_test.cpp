// The integration's snapshot against a real browser: the service registers the packaged native host for
// chromium, chromium starts it for the stand-in extension, and the snapshot finds the running host by its
// record and socket, with the host's process id; once chromium quits, it finds none.
#include <chrono>
#include <filesystem>
#include <thread>

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"
#include "app/browser_integration/display_tests/chromium_under_test.hpp"
#include "app/browser_integration/integration_service/macos_corvane_zurirevi_browser_integration_service.hpp"
#include "app/browser_integration/native_messaging/native_messaging_locations.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Discovery = CorvaneZurireviExtensionHostDiscoveryStatus;
using Distribution = CorvaneZurireviChromeDistribution;

TEST(ChromiumIntegrationSnapshot, ShowsTheHostChromiumStartedFromOurRegistrationUntilChromiumQuits) {
  auto started = platform::testing::DesktopSession::start();
  ASSERT_TRUE(started) << started.error();
  const auto& session = *started;
  foundation::testing::TemporaryDirectory root;
  const testing::ChromiumFolders folders{root.path() / "config", root.path() / "data", root.path() / "cache"};
  for (const auto& folder : {folders.config, folders.data, folders.cache}) fs::create_directories(folder);
  const platform::ApplicationLocations locations(platform::Environment::of(
      {{"XDG_CONFIG_HOME", folders.config.string()}, {"XDG_DATA_HOME", folders.data.string()},
       {"XDG_CACHE_HOME", folders.cache.string()}}));

  // The service as the application composes it, over the staged package and its signed manifest.
  const fs::path host = foundation::testing::buildPath("CT_STAGED_NATIVE_HOST");
  const fs::path package = host.parent_path().parent_path().parent_path();
  const auto publicKey = packagedCodeSigningPublicKey();
  const auto identity = std::make_shared<const ExecutableIdentityCheck>(
      publicKey, package / "Contents" / "Resources" / packagedCodeSigningManifestPath());
  const auto catalog = CorvaneZurireviExtensionCatalog::makeCatalog(
                           CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction,
                           CorvaneZurireviExtensionIdentifiers::ofBuild().production)
                           .value();
  const auto places = native_host_discovery::defaultDiscoveryLocation(locations).value();
  MacOSCorvaneZurireviBrowserIntegrationService::Stores stores;
  for (const auto distribution : kCorvaneZurireviChromeDistributions)
    stores.emplace(distribution, NativeMessagingLocations::ofUser(locations).value().store(distribution).value());
  MacOSCorvaneZurireviBrowserIntegrationService service(
      std::make_shared<MacOSCorvaneZurireviNativeHostVerifier>(package, host, identity), catalog,
      CorvaneZurireviNativeMessagingManifest::make(host.string(), catalog.origin()).value(), std::move(stores),
      std::make_shared<MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider>(
          places.recordDirectory, places.socketDirectory, codeSigningTeamIdentifier(publicKey)),
      std::make_shared<MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider>(
          MacOSBrowserProgramProviderPreparation(package / "Contents" / "Helpers" / kBrowserProgramProviderFileName,
                                                 folders.data, identity)));
  boost::asio::io_context io;
  const auto snapshot = [&] { return foundation::testing::runToEnd(io, service.snapshot()); };

  // chromium reads the folder of the distribution that stands for Chrome for Testing here.
  const auto registered = foundation::testing::runToEnd(io, service.registerDistribution(Distribution::chromeForTesting));
  ASSERT_TRUE(registered) << registered.error().code();
  ASSERT_TRUE(std::holds_alternative<CorvaneZurireviNativeHostStatus::Verified>(registered->nativeHostStatus.value));
  EXPECT_EQ(registered->extensionHostDiscoveryStatus, Discovery{Discovery::NotDiscovered{}});

  auto chromium = testing::ChromiumUnderTest::start(*session, folders,
                                                    foundation::testing::buildPath("STAND_IN_BROWSER_EXTENSION"));
  ASSERT_TRUE(chromium);
  std::optional<CorvaneZurireviExtensionHostDiscoveryEvidence> found;
  for (const auto deadline = std::chrono::steady_clock::now() + 60s; !found && std::chrono::steady_clock::now() < deadline;) {
    const auto status = snapshot().extensionHostDiscoveryStatus;
    if (const auto* discovered = std::get_if<Discovery::Discovered>(&status.value)) found = discovered->value;
    else std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(found) << chromium->output().substr(0, 20000) << session->logs();
  ASSERT_EQ(found->connections.size(), 1u);
  const auto processFolder = fs::path("/proc") / std::to_string(found->connections.front().hostProcessIdentifier);
  EXPECT_EQ(fs::read_symlink(processFolder / "exe"), host);
  EXPECT_EQ(found->connections.front().extensionVersion, "1.0.5");

  chromium->stop();
  bool gone = false;
  for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
       !gone && std::chrono::steady_clock::now() < deadline;) {
    gone = snapshot().extensionHostDiscoveryStatus == Discovery{Discovery::NotDiscovered{}};
    if (!gone) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace wayfern
