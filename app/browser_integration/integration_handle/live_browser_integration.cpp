// The integration as the application composes it at launch: the package's native host and browser program
// provider, the user's data and cache homes (Application Support and Caches on this desktop), one manifest
// store per distribution. Only places are computed here; the parts they go to validate them.
#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "app/browser_integration/native_messaging/native_messaging_locations.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "platform/application_locations.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

namespace {

using Access = CorvaneZurireviBrowserIntegrationAccess;

// Everything but the service itself, or the access that says why it cannot be built.
std::expected<std::shared_ptr<CorvaneZurireviBrowserIntegrationServicing>, Access> composeService(
    const CorvaneZurireviBrowserIntegrationHandle::LiveInputs& inputs) {
  const auto& locations = *inputs.locations;
  const auto applicationSupport = locations.dataHome();
  const auto caches = locations.cacheHome();
  const auto places = NativeMessagingLocations::ofUser(locations);
  const auto discovery = native_host_discovery::defaultDiscoveryLocation(locations);
  if (!applicationSupport || !caches || !places || !discovery) {
    return std::unexpected(Access::unavailable("browserIntegrationStorageUnavailable"));
  }
  const auto package = inputs.applicationPackage.lexically_normal();
  const auto nativeHost = MacOSCorvaneZurireviNativeHostVerifier::packagedNativeHost(package).lexically_normal();
  const auto provider =
      (package / "Contents" / "Helpers" / std::string(kBrowserProgramProviderFileName)).lexically_normal();
  MacOSBrowserProgramProviderPreparation preparation(provider, applicationSupport->lexically_normal(),
                                                     inputs.identityCheck);

  const auto& identifiers = inputs.extensionIdentifiers;
  if (identifiers.production.empty()) {
    platform::SystemLog::process().write(
        "Browser integration unavailable: this build has no production extension id (CT_EXTENSION_PRODUCTION_ID), "
        "so no browser extension may reach the native host. Build with the listed extension's id.");
    return std::unexpected(Access::unavailable("productionExtensionIDUnconfigured"));
  }
  const auto catalog = CorvaneZurireviExtensionCatalog::makeCatalog(
      CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction, identifiers.production, identifiers);
  if (!catalog) return std::unexpected(Access::unavailable(catalog.error().code()));
  const auto manifest = CorvaneZurireviNativeMessagingManifest::make(nativeHost.string(), catalog->origin());
  if (!manifest) return std::unexpected(Access::unavailable(manifest.error().code()));
  MacOSCorvaneZurireviBrowserIntegrationService::Stores stores;
  for (const auto distribution : kCorvaneZurireviChromeDistributions) {
    auto store = places->store(distribution);
    if (!store) return std::unexpected(Access::unavailable(store.error().code()));
    stores.emplace(distribution, std::move(*store));
  }
  return std::make_shared<MacOSCorvaneZurireviBrowserIntegrationService>(
      std::make_shared<MacOSCorvaneZurireviNativeHostVerifier>(package, nativeHost, inputs.identityCheck), *catalog,
      *manifest, std::move(stores),
      std::make_shared<MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider>(
          discovery->recordDirectory.lexically_normal(), discovery->socketDirectory.lexically_normal(),
          inputs.teamIdentifier),
      std::make_shared<MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider>(std::move(preparation)));
}

}  // namespace

std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> CorvaneZurireviBrowserIntegrationHandle::makeLive(
    std::optional<CorvaneServiceEnvironment> environment, const LiveInputs& inputs, foundation::Clock& clock) {
  // Development and production compose the same integration; only the presence of an environment counts.
  if (!environment || !inputs.locations) {
    return std::make_shared<CorvaneZurireviBrowserIntegrationHandle>(
        Access::unavailable("corvaneServiceEnvironmentUnavailable"), clock);
  }
  auto service = composeService(inputs);
  return std::make_shared<CorvaneZurireviBrowserIntegrationHandle>(
      service ? Access::available(std::move(*service)) : std::move(service.error()), clock);
}

}  // namespace wayfern
