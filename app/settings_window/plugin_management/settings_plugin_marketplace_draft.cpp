#include "app/settings_window/plugin_management/settings_plugin_marketplace_draft.hpp"

#include <string_view>

namespace wayfern {

std::optional<std::string> SettingsPluginMarketplaceDraft::requestRefName() const {
  if (refName.empty()) return std::nullopt;
  return refName;
}

std::vector<std::string> SettingsPluginMarketplaceDraft::requestSparsePaths() const {
  std::vector<std::string> paths;
  std::string_view rest = sparsePathsText;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    if (!line.empty()) paths.emplace_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return paths;
}

}  // namespace wayfern
