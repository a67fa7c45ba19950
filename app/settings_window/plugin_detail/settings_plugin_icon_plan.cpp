#include "app/settings_window/plugin_detail/settings_plugin_icon_plan.hpp"

#include "app/shared_values/conversation_external_url.hpp"

namespace wayfern {

namespace {

// The appearance's own variant first; absent and empty values dropped, the others as they are.
std::vector<std::string> candidates(const std::optional<std::string>& light, const std::optional<std::string>& dark,
                                    ColorScheme colorScheme) {
  const bool darkFirst = colorScheme == ColorScheme::dark;
  std::vector<std::string> ordered;
  for (const auto* value : {darkFirst ? &dark : &light, darkFirst ? &light : &dark}) {
    if (*value && !(*value)->empty()) ordered.push_back(**value);
  }
  return ordered;
}

}  // namespace

SettingsPluginIconPlan SettingsPluginIconPlan::make(const AgentPluginIcon& icon, ColorScheme colorScheme) {
  SettingsPluginIconPlan plan;
  for (auto& path : candidates(icon.lightPath, icon.darkPath, colorScheme)) {
    if (path.starts_with('/')) plan.localPaths.push_back(std::move(path));
  }
  for (auto& url : candidates(icon.lightURL, icon.darkURL, colorScheme)) {
    if (validateConversationExternalURL({{ConversationExternalURLSource::Markdown{}}, url})) {
      plan.remoteURL = std::move(url);
      break;
    }
  }
  return plan;
}

}  // namespace wayfern
