#pragma once
// Carries out one browser connection setup for a conversation page: works out which Chrome the setup is
// about (the route), refreshes the integration, checks that it expects the catalog's own extension,
// opens the store page for an install or update (one store navigation at a time), and has the
// integration handle prepare the native-messaging connection of the route's distribution. Deadline,
// liveness and cancellation are checked between every two steps and while the handle makes the setup
// wait. It keeps no state of its own: two setups may run at once and meet only in the handle's queue
// and the store scheduler. Main thread.
#include <memory>
#include <optional>
#include <string_view>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/browser_integration/setup_coordinator/conversation_browser_connection_setup_performing.hpp"
#include "app/shared_values/chrome_distributions/corvane_zurirevi_chrome_distribution.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

class ConversationBrowserStoreNavigationScheduler;
class CorvaneZurireviBrowserIntegrationHandle;

// The distribution of a Chrome bundle identifier, matched exactly ("com.google.Chrome",
// "com.google.chrome.for.testing"); nothing for any other application.
std::optional<CorvaneZurireviChromeDistribution> chromeDistributionOfBundleIdentifier(
    std::string_view bundleIdentifier);

// Where one setup acts: the distribution whose connection is prepared and where the store page opens.
struct ConversationBrowserSetupRoute {
  CorvaneZurireviChromeDistribution distribution = CorvaneZurireviChromeDistribution::stable;
  ConversationBrowserStoreOpenTarget storeTarget{ConversationBrowserStoreOpenTarget::GoogleChrome{}};
};

// A target naming the source Chrome window must match the companion's window exactly; a general target
// from a companion on Chrome is refused, as such a turn must name its window. `targetContextMismatch`.
std::expected<ConversationBrowserSetupRoute, ConversationBrowserConnectionSetupFailure> resolveSetupRoute(
    const AgentRuntimeBrowserConnectionSetupTarget& target, const AgentSubmissionSourceSnapshot& source);

class MacOSConversationBrowserConnectionSetupCoordinator final : public ConversationBrowserConnectionSetupPerforming {
 public:
  // `clock` and `scheduler` outlive the coordinator; `identifiers` are the build's built-in extension ids.
  MacOSConversationBrowserConnectionSetupCoordinator(
      std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> integration,
      std::shared_ptr<ConversationBrowserStoreOpening> storeOpener, foundation::Clock& clock,
      ConversationBrowserStoreNavigationScheduler& scheduler,
      CorvaneZurireviExtensionIdentifiers identifiers = CorvaneZurireviExtensionIdentifiers::ofBuild());

  boost::asio::awaitable<std::expected<BrowserChromeInstallationEvidence, ConversationBrowserConnectionSetupFailure>>
  installationEvidence(AgentRuntimeBrowserConnectionSetupTarget target, AgentSubmissionSourceSnapshot source) override;

  boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>> perform(
      ConversationBrowserConnectionSetupAction action, AgentRuntimeBrowserConnectionSetupElicitation setup,
      AgentSubmissionSourceSnapshot source, foundation::ContinuousClock::time_point deadline,
      ConversationBrowserSetupLivenessCheck livenessCheck) override;

 private:
  const std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> integration_;
  const std::shared_ptr<ConversationBrowserStoreOpening> storeOpener_;
  foundation::Clock& clock_;
  ConversationBrowserStoreNavigationScheduler& scheduler_;
  const CorvaneZurireviExtensionIdentifiers identifiers_;
};

}  // namespace wayfern
