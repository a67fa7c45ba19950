#pragma once
// What the entry reads from the environment: the development switches that only development builds honour,
// and the settings of the browser service in MCP mode.
#include <memory>
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/targeting/turn_source_readers.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "platform/environment.hpp"

namespace wayfern {
class ExecutableIdentityCheck;
}

namespace browser_provider {

// Whether this build honours the CORVANE_TALVO_BROWSER_DEVELOPMENT_* variables (a build option: on in
// development and test builds, off in release builds).
bool developmentSwitchesBuilt();

// The environment as every mode sees it: without development switches the CORVANE_TALVO_BROWSER_DEVELOPMENT_*
// variables read as absent, so no configuration of a release provider can turn them on.
platform::Environment providerEnvironment(platform::Environment environment, bool honourDevelopmentSwitches);

// The browser service's settings.
struct BrowserServiceSettings {
  BrowserTurnSourceContextReader turnSourceReader;
  std::string runtimeGeneration;  // the broker's generation, else a fresh lower-case UUID
  bool retainedFileChooserAuthorizationRequired = false;
  bool developmentFileUploadsEnabled = false;
  std::string brokerClientID;  // the broker client's first client id, a fresh lower-case UUID
  // Where the broker listens and what admits us (never logged), and the generation it must answer with:
  // only the one the environment names, since a made-up one could never match.
  std::optional<std::string> brokerSocketPath;
  std::optional<std::string> brokerNonce;
  std::optional<std::string> expectedBrokerGeneration;
  // What source targeting reads besides the broker: the environment the settings came from (DISPLAY, the
  // identity policy's switch) and the check proving the application at the turn-source socket, which the
  // composition sets (without it every peer is refused).
  std::optional<platform::Environment> environment;
  std::shared_ptr<const wayfern::ExecutableIdentityCheck> applicationIdentityCheck;
};

// In MCP mode.
BrowserServiceSettings browserServiceSettings(const platform::Environment& environment);

// For the preflight's one operation: the broker's generation must be given as a UUID (workerProtocolViolation
// "preflight requires an exact runtime Broker generation" otherwise), the turn source is always the
// application's socket and no development upload is allowed.
std::expected<BrowserServiceSettings, BrowserProgramFailure> preflightBrowserServiceSettings(
    const platform::Environment& environment);

}  // namespace browser_provider
