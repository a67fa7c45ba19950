#pragma once
// What the local Google Chrome records about the application's own browser extension, in the profile a
// browser setup is about: the default profile without a source window, else the profile whose name
// ends the source window's title. The store opener's evidence for a store target; the provider inspects
// the same way with the same library. Never fails; synchronous, with bounded blocking reads.
#include "platform/browser_installation/chrome_installation_inspection.hpp"

namespace wayfern {

// Google Chrome (stable) only, looking for the build's production extension identifier.
platform::BrowserChromeInstallationEvidence inspectApplicationChromeInstallation(
    const platform::ChromeInspectionSourceWindow& source = {});

}  // namespace wayfern
