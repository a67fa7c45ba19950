#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_description.hpp"

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

std::optional<std::string> sourceWindowDescriptionText(
    const std::optional<AgentTurnSourceWindow>& window,
    const std::optional<AgentApplicationDescriptionCatalog>& applicationDescriptions) {
  foundation::JsonObject description{{"available", foundation::Json(window.has_value())}};
  if (window) {
    description.emplace("application", window->applicationDisplayName);
    description.emplace("bundleIdentifier", window->bundleIdentifier);
    description.emplace("windowId", window->windowID);
    // An empty catalog has no entry, so it is treated like a missing one.
    const std::string* known =
        applicationDescriptions ? applicationDescriptions->description(window->bundleIdentifier) : nullptr;
    if (known != nullptr) description.emplace("applicationDescription", *known);
  }
  auto text = foundation::writeJson(foundation::Json(std::move(description)), {.escapeSlash = true});
  if (!text || !foundation::text::isValidUTF8(*text)) return std::nullopt;
  return std::move(*text);
}

}  // namespace wayfern
