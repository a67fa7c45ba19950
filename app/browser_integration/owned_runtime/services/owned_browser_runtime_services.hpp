#pragma once
// The owned browser runtime's services as the app-server process uses them: the check of the runtime's
// files, and per runtime generation the generation directory, the Node warm-up, the process-lifecycle and
// turn-source services, the connection broker, the Stop-hook trust and the companion preflight.
#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/agent_runtime/process/lifecycle/owned_browser_services.hpp"
#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"
#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifacts.hpp"
#include "app/windows/accessibility_source/macos_retained_ax_window_metadata_reader.hpp"
#include "platform/environment.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation
namespace platform {
class SystemLog;
}

namespace wayfern {

class ChromeWindowMapping;

// Runs the provider's companion preflight once: the provider executable and its verified SHA-256, the
// child's whole environment, the source window's JSON description and the time-out. Always answers an
// object with a text "status"; cancelling the caller ends the child.
using CompanionConnectionPreflight = std::function<boost::asio::awaitable<VadedJSONValue>(
    std::filesystem::path providerURL, std::string providerSHA256, std::map<std::string, std::string> environment,
    std::string source, std::chrono::milliseconds timeout)>;

struct OwnedBrowserRuntimeServicesDependencies {
  boost::asio::any_io_executor executor;                   // the broker's and the turn-source service's tasks
  foundation::Clock* clock = nullptr;                      // required; outlives the services
  std::shared_ptr<foundation::BlockingExecutor> blocking;  // required
  platform::SystemLog* log = nullptr;                      // required; the broker's diagnostics
  VadedAppServerArchitecture architecture = VadedAppServerArchitecture::x86_64;
  // The pins, the signed manifest and where the provider's prepared copy and the generation go.
  MacOSOwnedBrowserRuntimeArtifacts::Checks checks;
  std::string teamIdentifier;  // the provider's signing team
  // The broker's HOME and session variables.
  std::string userHome;
  platform::Environment sessionEnvironment = platform::Environment::process();
  std::optional<MacOSRetainedAXWindowMetadataReader> retainedWindowMetadataReader;
  // Maps a companion's source window to its Chrome window; none: its evidence says it is unavailable.
  std::shared_ptr<const ChromeWindowMapping> chromeWindowMapping;
  CompanionConnectionPreflight preflight;  // empty: the provider's own preflight mode
};

// Aborts when a required dependency is missing.
std::shared_ptr<OwnedBrowserServices> makeOwnedBrowserRuntimeServices(
    OwnedBrowserRuntimeServicesDependencies dependencies);

}  // namespace wayfern
