#pragma once
// What the entry reads from the environment: the development switches that only development builds honour,
// and the settings of the browser service in MCP mode.
#include <string>

#include "browser_provider/targeting/turn_source_readers.hpp"
#include "platform/environment.hpp"

namespace browser_provider {

// Whether this build honours the CORVANE_TALVO_BROWSER_DEVELOPMENT_* variables (a build option: on in
// development and test builds, off in release builds).
bool developmentSwitchesBuilt();

// The environment as every mode sees it: without development switches the CORVANE_TALVO_BROWSER_DEVELOPMENT_*
// variables read as absent, so no configuration of a release provider can turn them on.
platform::Environment providerEnvironment(platform::Environment environment, bool honourDevelopmentSwitches);

// The browser service's settings in MCP mode.
struct BrowserServiceSettings {
  BrowserTurnSourceContextReader turnSourceReader;
  std::string runtimeGeneration;  // the broker's generation, else a fresh lower-case UUID
  bool retainedFileChooserAuthorizationRequired = false;
  bool developmentFileUploadsEnabled = false;
  std::string brokerClientID;  // the broker client's first client id, a fresh lower-case UUID
};

BrowserServiceSettings browserServiceSettings(const platform::Environment& environment);

}  // namespace browser_provider
