#pragma once
// The application's one browser integration handle, composed live over the package and the user's places
// (on the GLib main context, where the settings page uses it), and the app-server's browser registration
// step that runs its start-up refresh once per start of the agent runtime.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>

#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"

namespace foundation {
class BlockingExecutor;
}
namespace platform {
class ApplicationPackage;
class Environment;
class InformationDictionary;
}  // namespace platform

namespace wayfern {

class AgentRuntimeService;
class BrowserSideDesktop;
class OwnedBrowserServices;
class CompanionBrowserConnectionPreparationRelay;
class CompanionBrowserConnectionPreparing;
class ConversationBrowserConnectionSetupPerforming;

std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> composeBrowserIntegration(
    std::optional<CorvaneServiceEnvironment> environment, const platform::ApplicationPackage& package,
    const platform::ApplicationLocations& locations, foundation::Clock& clock);

// Why the composed handle is unavailable (its composition failure), or nothing.
std::optional<std::string> browserIntegrationUnavailableReason(const CorvaneZurireviBrowserIntegrationHandle& handle);

// Runs the handle's start-up refresh on the GLib main context; cancelling the step cancels the refresh.
// The report goes to the system log.
std::function<boost::asio::awaitable<void>()> browserIntegrationStartupRefreshStep(
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle);

// The conversation pages' one browser setup coordinator: over the handle, Google Chrome's store page for
// the build's production extension (or the companion's own Chrome window, over `desktop`; Chrome for
// Testing's only in a package built for development, as `bundle` says) and the store navigations of
// `clock`. `clock`, `blocking` and `desktop` outlive it.
std::shared_ptr<ConversationBrowserConnectionSetupPerforming> composeBrowserConnectionSetup(
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle, foundation::Clock& clock,
    foundation::BlockingExecutor& blocking, const BrowserSideDesktop& desktop,
    const platform::InformationDictionary* bundle);

// The companions' background browser preparation, made on the GLib main context before the companion hosts
// that register with it; their entries wait until it is configured.
std::shared_ptr<CompanionBrowserConnectionPreparationRelay> makeBrowserConnectionPreparationRelay();

// The relay as the companion hosts reach it.
std::shared_ptr<CompanionBrowserConnectionPreparing> companionBrowserConnectionPreparing(
    std::shared_ptr<CompanionBrowserConnectionPreparationRelay> relay);

// Configures the relay, once, over the handle and the runtime's bus; without a bus every preflight
// answers that the agent runtime is unavailable, and there is nothing to invalidate or record.
void configureBrowserConnectionPreparation(CompanionBrowserConnectionPreparationRelay& relay,
                                           std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle,
                                           const AgentRuntimeService& runtime);

// The owned browser runtime's services the app-server process prepares for each run, over the package's
// owned runtime, the application's signed manifest, the user's places and the desktop a companion's Chrome
// window is mapped and observed on. `blocking` and `desktop` outlive them.
std::shared_ptr<OwnedBrowserServices> composeOwnedBrowserServices(
    const boost::asio::any_io_executor& executor, foundation::Clock& clock, foundation::BlockingExecutor& blocking,
    const platform::ApplicationPackage& package, const platform::ApplicationLocations& locations,
    const platform::Environment& environment, const BrowserSideDesktop& desktop);

}  // namespace wayfern
