#include "browser_provider/targeting/installation/turn_source_installation_inspection.hpp"

namespace browser_provider {

platform::ChromeInspectionSourceWindow chromeInspectionSourceWindow(
    const std::optional<BrowserCompanionTurnSource>& source) {
  if (!source) return {};
  platform::ChromeInspectionSourceWindow window{source->bundleIdentifier, source->processIdentifier, std::nullopt};
  const auto& evidence = source->chromeWindowEvidence;
  const auto* status = evidence ? evidence->findString("status") : nullptr;
  const auto* title = evidence ? evidence->findString("title") : nullptr;
  if (status != nullptr && *status == "observed" && title != nullptr) window.windowTitle = *title;
  return window;
}

BrowserChromeInstallationEvidence inspectTurnSourceInstallation(
    const std::optional<BrowserCompanionTurnSource>& source, const platform::ChromeInstallationInspection& inspection) {
  return inspection.inspect(chromeInspectionSourceWindow(source));
}

}  // namespace browser_provider
