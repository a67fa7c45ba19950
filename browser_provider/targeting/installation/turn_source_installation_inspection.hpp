#pragma once
// The installation inspection for the turn's source window: the source names the application, its process
// and, from the window evidence the application observed, the title that tells the profile in use.
#include <optional>

#include "browser_provider/targeting/installation/browser_chrome_installation_evidence.hpp"
#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"
#include "platform/browser_installation/chrome_installation_inspection.hpp"

namespace browser_provider {

// No source: nothing is given. With one: its bundle identifier and process, and the "title" of its window
// evidence when that is an object whose "status" is "observed".
platform::ChromeInspectionSourceWindow chromeInspectionSourceWindow(
    const std::optional<BrowserCompanionTurnSource>& source);

BrowserChromeInstallationEvidence inspectTurnSourceInstallation(
    const std::optional<BrowserCompanionTurnSource>& source, const platform::ChromeInstallationInspection& inspection);

}  // namespace browser_provider
