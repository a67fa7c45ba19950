#include "app/browser_integration/integration_service/macos_corvane_zurirevi_browser_integration_service.hpp"

#include <utility>
#include <variant>

namespace wayfern {
namespace {

using Failure = CorvaneZurireviBrowserIntegrationFailure;
using ManifestStatus = CorvaneZurireviBrowserManifestStatus;
using RegistrationState = CorvaneZurireviNativeMessagingRegistrationState;

ManifestStatus manifestStatusOf(const RegistrationState& state) {
  if (std::holds_alternative<RegistrationState::Registered>(state.value)) return {ManifestStatus::Registered{}};
  if (std::holds_alternative<RegistrationState::UpdateRequired>(state.value)) return {ManifestStatus::UpdateRequired{}};
  if (std::holds_alternative<RegistrationState::Absent>(state.value)) return {ManifestStatus::Absent{}};
  return {ManifestStatus::Conflict{std::get<RegistrationState::Conflict>(state.value).failure.code()}};
}

}  // namespace

MacOSCorvaneZurireviBrowserIntegrationService::MacOSCorvaneZurireviBrowserIntegrationService(
    std::shared_ptr<const CorvaneZurireviNativeHostVerifying> verifier, CorvaneZurireviExtensionCatalog catalog,
    CorvaneZurireviNativeMessagingManifest manifest, Stores stores,
    std::shared_ptr<const CorvaneZurireviExtensionHostDiscoveryStatusProviding> extensionHostDiscoveryStatusProvider,
    std::shared_ptr<const CorvaneZurireviBrowserProgramProviderArtifactStatusProviding>
        browserProgramProviderArtifactStatusProvider)
    : verifier_(std::move(verifier)),
      catalog_(std::move(catalog)),
      manifest_(std::move(manifest)),
      stores_(std::move(stores)),
      discovery_(std::move(extensionHostDiscoveryStatusProvider)),
      artifact_(std::move(browserProgramProviderArtifactStatusProvider)) {}

boost::asio::awaitable<CorvaneZurireviBrowserIntegrationSnapshot> MacOSCorvaneZurireviBrowserIntegrationService::snapshot() {
  return serial_.run([this] { return snapshotNow(); });
}

boost::asio::awaitable<BrowserIntegrationResult> MacOSCorvaneZurireviBrowserIntegrationService::registerDistribution(
    CorvaneZurireviChromeDistribution distribution) {
  return serial_.run([this, distribution] { return installNow(distribution, Installation::fresh); });
}

boost::asio::awaitable<BrowserIntegrationResult> MacOSCorvaneZurireviBrowserIntegrationService::reregister(
    CorvaneZurireviChromeDistribution distribution) {
  return serial_.run([this, distribution] { return installNow(distribution, Installation::update); });
}

CorvaneZurireviBrowserIntegrationSnapshot MacOSCorvaneZurireviBrowserIntegrationService::snapshotNow() const {
  CorvaneZurireviBrowserIntegrationSnapshot snapshot;
  const auto host = verifier_->verify();
  snapshot.nativeHostStatus = host ? CorvaneZurireviNativeHostStatus{CorvaneZurireviNativeHostStatus::Verified{*host}}
                                   : CorvaneZurireviNativeHostStatus{
                                         CorvaneZurireviNativeHostStatus::Unavailable{host.error().code()}};
  for (const auto distribution : kCorvaneZurireviChromeDistributions) {
    const auto store = stores_.find(distribution);
    snapshot.manifests.push_back(
        {distribution, store == stores_.end()
                           ? ManifestStatus{ManifestStatus::Conflict{std::string(kBrowserTargetUnavailableCode)}}
                           : manifestStatusOf(store->second.registrationState(manifest_, catalog_.origin()))});
  }
  snapshot.extensionStatus = {CorvaneZurireviExtensionStatus::Expected{
      {catalog_.identity(), catalog_.extensionID(), CorvaneZurireviExtensionExpectationSource::serviceEnvironmentCatalog}}};
  const auto connections = discovery_->connections();
  using Discovery = CorvaneZurireviExtensionHostDiscoveryStatus;
  if (!connections) {
    snapshot.extensionHostDiscoveryStatus = {Discovery::EvidenceUnavailable{}};
  } else if (!*connections) {
    snapshot.extensionHostDiscoveryStatus = {Discovery::NotDiscovered{}};
  } else {
    snapshot.extensionHostDiscoveryStatus = {Discovery::Discovered{
        {CorvaneZurireviExtensionHostDiscoverySource::nativeHostDiscoveryRecords, std::move(**connections)}}};
  }
  snapshot.browserProgramProviderArtifactStatus = artifact_->status();
  return snapshot;
}

BrowserIntegrationResult MacOSCorvaneZurireviBrowserIntegrationService::installNow(
    CorvaneZurireviChromeDistribution distribution, Installation installation) const {
  if (const auto host = verifier_->verify(); !host) return std::unexpected(Failure::nativeHost(host.error()));
  const auto store = stores_.find(distribution);
  if (store == stores_.end()) return std::unexpected(Failure::targetUnavailable(distribution));

  const auto state = store->second.registrationState(manifest_, catalog_.origin());
  if (const auto* conflict = std::get_if<RegistrationState::Conflict>(&state.value))
    return std::unexpected(Failure::manifest({distribution, conflict->failure}));
  const bool matches = installation == Installation::fresh
                           ? std::holds_alternative<RegistrationState::Absent>(state.value)
                           : std::holds_alternative<RegistrationState::UpdateRequired>(state.value);
  if (!matches) return std::unexpected(Failure::actionDoesNotMatchState(distribution));

  if (const auto installed = store->second.install(manifest_, catalog_.identity(), catalog_.origin()); !installed)
    return std::unexpected(Failure::manifest({distribution, installed.error()}));
  return snapshotNow();
}

}  // namespace wayfern
