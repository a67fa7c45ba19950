#pragma once
// The one service through which the application inspects and changes the browser extension's
// native-messaging registration: `snapshot` reports everything as one value, `register` installs the host
// manifest of a distribution that has none, `reregister` brings an outdated one up to date. It owns no
// files: it orders the work of the native host verifier, the manifest store of each distribution, the
// host discovery and the provider artifact status, and folds their results into the status vocabulary.
//
// Its operations run one at a time, in the order they are asked for, on the service's own thread: each is
// a run of synchronous file-system and code-identity checks, so none gives way to another midway, and the
// caller's strand or main thread never waits on a disk. Nothing is cached: every operation reads anew.
#include <map>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/browser_integration/host_discovery/macos_corvane_zurirevi_extension_host_discovery_status_provider.hpp"
#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_failure.hpp"
#include "app/browser_integration/native_host_verification/macos_corvane_zurirevi_native_host_verifier.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/browser_integration/native_messaging/macos_corvane_zurirevi_native_messaging_manifest_store.hpp"
#include "app/browser_integration/provider_artifact_status/macos_corvane_zurirevi_browser_program_provider_artifact_status_provider.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

using BrowserIntegrationResult = std::expected<CorvaneZurireviBrowserIntegrationSnapshot,
                                               CorvaneZurireviBrowserIntegrationFailure>;

class CorvaneZurireviBrowserIntegrationServicing {
 public:
  virtual ~CorvaneZurireviBrowserIntegrationServicing() = default;
  virtual boost::asio::awaitable<CorvaneZurireviBrowserIntegrationSnapshot> snapshot() = 0;
  virtual boost::asio::awaitable<BrowserIntegrationResult> registerDistribution(
      CorvaneZurireviChromeDistribution distribution) = 0;
  virtual boost::asio::awaitable<BrowserIntegrationResult> reregister(CorvaneZurireviChromeDistribution distribution) = 0;
};

class MacOSCorvaneZurireviBrowserIntegrationService final : public CorvaneZurireviBrowserIntegrationServicing {
 public:
  using Stores = std::map<CorvaneZurireviChromeDistribution, MacOSCorvaneZurireviNativeMessagingManifestStore>;

  MacOSCorvaneZurireviBrowserIntegrationService(
      std::shared_ptr<const CorvaneZurireviNativeHostVerifying> verifier, CorvaneZurireviExtensionCatalog catalog,
      CorvaneZurireviNativeMessagingManifest manifest, Stores stores,
      std::shared_ptr<const CorvaneZurireviExtensionHostDiscoveryStatusProviding> extensionHostDiscoveryStatusProvider,
      std::shared_ptr<const CorvaneZurireviBrowserProgramProviderArtifactStatusProviding>
          browserProgramProviderArtifactStatusProvider);

  boost::asio::awaitable<CorvaneZurireviBrowserIntegrationSnapshot> snapshot() override;
  // `register` of the interface (a keyword here).
  boost::asio::awaitable<BrowserIntegrationResult> registerDistribution(
      CorvaneZurireviChromeDistribution distribution) override;
  boost::asio::awaitable<BrowserIntegrationResult> reregister(CorvaneZurireviChromeDistribution distribution) override;

 private:
  enum class Installation { fresh, update };

  CorvaneZurireviBrowserIntegrationSnapshot snapshotNow() const;
  BrowserIntegrationResult installNow(CorvaneZurireviChromeDistribution distribution, Installation installation) const;

  const std::shared_ptr<const CorvaneZurireviNativeHostVerifying> verifier_;
  const CorvaneZurireviExtensionCatalog catalog_;
  const CorvaneZurireviNativeMessagingManifest manifest_;
  const Stores stores_;
  const std::shared_ptr<const CorvaneZurireviExtensionHostDiscoveryStatusProviding> discovery_;
  const std::shared_ptr<const CorvaneZurireviBrowserProgramProviderArtifactStatusProviding> artifact_;
  // The private serial context: one thread, so operations run one at a time and in order. Last, so it is
  // destroyed first and waits for the operation under way while the fields it reads still exist.
  foundation::BlockingExecutor serial_{1};
};

}  // namespace wayfern
