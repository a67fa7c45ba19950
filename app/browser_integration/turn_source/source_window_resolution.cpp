// The source context of a companion turn: the source's identity, and for a Chrome window the evidence
// that ties it to that window and the state of the companion's connection preparation.
#include <utility>

#include "app/browser_integration/chrome_distributions/browser_distribution_table.hpp"
#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/turn_source_json.hpp"

namespace wayfern {

foundation::JsonObject baseSourceContext(const BrowserTurnSource& source) {
  return {{"kind", "companion"},
          {"activationId", source.activationID},
          {"windowId", source.windowID},
          {"processId", source.processID},
          {"applicationDisplayName", source.applicationDisplayName},
          {"bundleIdentifier", source.bundleIdentifier}};
}

std::expected<std::string, BrowserTurnSourceFailure> MacOSBrowserTurnSourceService::sourceContextPayload(
    const Source& source) {
  auto text = turnSourceJsonText(foundation::Json(baseSourceContext(source)));
  if (!text) return std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::jsonInvalid));
  return std::move(*text);
}

}  // namespace wayfern
