#pragma once
// The app-server's exact command line and environment. Pure functions: what the child receives is
// decided here and nowhere else, so nothing of the application's own environment leaks into it.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

using VadedAppServerEnvironment = std::map<std::string, std::string>;

// The three overrides that route model requests through the responses relay.
std::vector<std::string> relayConfigOverrides(std::string_view relayBaseURL);

// "-c" and the override for each of the session overrides, then the relay's (only with a relay base
// URL), then the owned browser's; then "--listen" "stdio://" "--session-source" "app-server"
// "--strict-config".
std::vector<std::string> vadedAppServerArguments(const std::vector<std::string>& sessionConfigOverrides,
                                                 const std::optional<std::string>& responsesRelayProviderBaseURL,
                                                 const std::vector<std::string>& ownedBrowserOverrides);

struct VadedAppServerEnvironmentInputs {
  std::filesystem::path vadedHome;
  std::filesystem::path codeModeHost;  // the package's code-mode host executable
  std::filesystem::path packageRoot;   // holds "vaded-path"
  std::string userHome;
  VadedAppServerEnvironment ownedBrowserEnvironment;  // replaces same-named entries
};

// The child's complete environment.
VadedAppServerEnvironment vadedAppServerLaunchEnvironment(const VadedAppServerEnvironmentInputs& inputs);

// "NAME=value" entries, as a spawn takes them.
std::vector<std::string> environmentEntries(const VadedAppServerEnvironment& environment);

// The effective user's home directory from the user database (not $HOME, which the application's
// own environment may have changed); the reason when the database has no such user.
std::expected<std::string, std::string> userHomeDirectory();

}  // namespace wayfern
