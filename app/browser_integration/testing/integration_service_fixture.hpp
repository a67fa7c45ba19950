#pragma once
// For tests and benchmarks: the browser integration composed as the application composes it, over real
// files in a temporary directory: a signed package with the native host and the provider, the XDG
// configuration, data and cache homes, one manifest store per distribution, the discovery directories.
#include <unistd.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/browser_integration/integration_service/macos_corvane_zurirevi_browser_integration_service.hpp"
#include "app/browser_integration/native_messaging/native_messaging_locations.hpp"
#include "app/browser_integration/testing/signed_helper_package.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "libs/native_host_discovery/host_socket_name.hpp"
#include "platform/environment.hpp"

namespace wayfern::testing {

class IntegrationServiceFixture : public SignedHelperPackage {
 public:
  IntegrationServiceFixture() {
    host = addHelper(std::string(kNativeHostExecutableName), std::string(kNativeHostCodeSigningIdentifier));
    provider = addHelper(std::string(kBrowserProgramProviderFileName), std::string(kBrowserProgramProviderIdentifier));
    for (const auto& directory : {home(), root() / "config", root() / "data", root() / "cache"})
      std::filesystem::create_directories(directory);
  }

  std::filesystem::path home() const { return root() / "home"; }
  platform::ApplicationLocations locations() const {
    return platform::ApplicationLocations(platform::Environment::of({{"HOME", home().string()},
                                                                     {"XDG_CONFIG_HOME", (root() / "config").string()},
                                                                     {"XDG_DATA_HOME", (root() / "data").string()},
                                                                     {"XDG_CACHE_HOME", (root() / "cache").string()}}));
  }
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation discovery() const {
    return native_host_discovery::defaultDiscoveryLocation(locations()).value();
  }
  CorvaneZurireviExtensionCatalog catalog() const {
    return CorvaneZurireviExtensionCatalog::makeCatalog(CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction,
                                                        extensionIdentifiers.production, extensionIdentifiers)
        .value();
  }
  // The manifest of the host at `hostPath` (the packaged one by default).
  CorvaneZurireviNativeMessagingManifest manifest(const std::filesystem::path& hostPath = {}) const {
    return CorvaneZurireviNativeMessagingManifest::make((hostPath.empty() ? host : hostPath).string(), catalog().origin())
        .value();
  }
  MacOSCorvaneZurireviNativeMessagingManifestStore store(CorvaneZurireviChromeDistribution distribution) const {
    return NativeMessagingLocations::ofUser(locations()).value().store(distribution).value();
  }
  MacOSCorvaneZurireviBrowserIntegrationService::Stores allStores() const {
    MacOSCorvaneZurireviBrowserIntegrationService::Stores stores;
    for (const auto distribution : kCorvaneZurireviChromeDistributions) stores.emplace(distribution, store(distribution));
    return stores;
  }

  std::unique_ptr<MacOSCorvaneZurireviBrowserIntegrationService> service(
      std::optional<MacOSCorvaneZurireviBrowserIntegrationService::Stores> stores = std::nullopt,
      const std::filesystem::path& manifestHostPath = {}) const {
    const auto places = discovery();
    return std::make_unique<MacOSCorvaneZurireviBrowserIntegrationService>(
        std::make_shared<MacOSCorvaneZurireviNativeHostVerifier>(
            package(), MacOSCorvaneZurireviNativeHostVerifier::packagedNativeHost(package()), identityCheck()),
        catalog(), manifest(manifestHostPath), stores ? std::move(*stores) : allStores(),
        std::make_shared<MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider>(
            places.recordDirectory, places.socketDirectory, codeSigningTeamIdentifier(publicKey())),
        std::make_shared<MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider>(
            MacOSBrowserProgramProviderPreparation(provider, root() / "data", identityCheck())));
  }

  std::filesystem::path host;
  std::filesystem::path provider;
  // The build's, unless a caller needs a production id where the build has none (a release build).
  CorvaneZurireviExtensionIdentifiers extensionIdentifiers = CorvaneZurireviExtensionIdentifiers::ofBuild();
};

}  // namespace wayfern::testing
