#pragma once
// What the local Chrome records about the application's own browser extension, in the profile a browser
// setup is about: Google Chrome's last used profile without a source window, else, in the source window's
// own distribution (chromium's for a chromium window), the profile whose name ends the window's title.
// The store opener's evidence for a store target; the provider inspects the same way with the same library. Never fails; synchronous, with bounded blocking reads.
#include "platform/browser_installation/chrome_installation_inspection.hpp"

namespace wayfern {

// Looks for the build's production extension identifier.
platform::BrowserChromeInstallationEvidence inspectApplicationChromeInstallation(
    const platform::ChromeInspectionSourceWindow& source = {});

}  // namespace wayfern
