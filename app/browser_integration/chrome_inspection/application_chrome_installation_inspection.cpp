#include "app/browser_integration/chrome_inspection/application_chrome_installation_inspection.hpp"

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"

namespace wayfern {

platform::BrowserChromeInstallationEvidence inspectApplicationChromeInstallation(
    const platform::ChromeInspectionSourceWindow& source) {
  // A source window's own browser holds the profile its setup is for; an unknown one is refused by the
  // inspection as no distribution of ours.
  const auto* named = source.bundleIdentifier ? platform::chromeDistributionNamed(*source.bundleIdentifier) : nullptr;
  const platform::ChromeInstallationInspection inspection{
      .distribution = named != nullptr ? *named : platform::googleChromeDistribution(),
      .processes = platform::systemProcessTable(),
      .extensionIdentifier = CorvaneZurireviExtensionIdentifiers::ofBuild().production};
  return inspection.inspect(source);
}

}  // namespace wayfern
