#pragma once
// The application's one browser integration handle, composed live over the package and the user's places
// (on the GLib main context, where the settings page uses it), and the app-server's browser registration
// step that runs its start-up refresh once per start of the agent runtime.
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>

#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"

namespace platform {
class ApplicationPackage;
}

namespace wayfern {

std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> composeBrowserIntegration(
    std::optional<CorvaneServiceEnvironment> environment, const platform::ApplicationPackage& package,
    const platform::ApplicationLocations& locations, foundation::Clock& clock);

// Why the composed handle is unavailable (its composition failure), or nothing.
std::optional<std::string> browserIntegrationUnavailableReason(const CorvaneZurireviBrowserIntegrationHandle& handle);

// Runs the handle's start-up refresh on the GLib main context; cancelling the step cancels the refresh.
// The report goes to the system log.
std::function<boost::asio::awaitable<void>()> browserIntegrationStartupRefreshStep(
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle);

}  // namespace wayfern
