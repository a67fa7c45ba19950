#include "app/browser_integration/chrome_inspection/application_chrome_installation_inspection.hpp"

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"

namespace wayfern {

platform::BrowserChromeInstallationEvidence inspectApplicationChromeInstallation(
    const platform::ChromeInspectionSourceWindow& source) {
  const platform::ChromeInstallationInspection inspection{
      .distribution = platform::googleChromeDistribution(),
      .processes = platform::systemProcessTable(),
      .extensionIdentifier = CorvaneZurireviExtensionIdentifiers::ofBuild().production};
  return inspection.inspect(source);
}

}  // namespace wayfern
