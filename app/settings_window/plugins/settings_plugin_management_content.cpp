#include "app/settings_window/plugins/settings_plugin_management_content.hpp"

#include <algorithm>

namespace wayfern {
namespace {

using Content = SettingsPluginManagementContent;

Content::Installed installedCard(const SettingsPluginManagementSources& sources) {
  Content::Installed installed;
  if (!sources.catalog) {
    installed.state = sources.isLoading ? Content::Installed::State::loading : Content::Installed::State::nothing;
    return installed;
  }
  for (const auto& marketplace : sources.catalog->marketplaces) {
    for (const auto& plugin : marketplace.plugins) {
      if (plugin.installed) installed.plugins.push_back(plugin);
    }
  }
  installed.state = installed.plugins.empty() ? Content::Installed::State::empty : Content::Installed::State::rows;
  return installed;
}

// Something is left to install, so the search or the category hides it; else there is nothing to install.
SettingsText emptyAvailableText(const AgentPluginCatalog& catalog) {
  for (const auto& marketplace : catalog.marketplaces) {
    if (std::ranges::any_of(marketplace.plugins, [](const auto& plugin) { return !plugin.installed; })) {
      return kSettingsExtensionsPluginsSearchEmpty;
    }
  }
  return kSettingsExtensionsPluginsAvailableEmpty;
}

Content::AvailableList availableList(const AgentPluginCatalog& catalog,
                                     const SettingsPluginManagementSources& sources) {
  std::optional<AgentPluginCatalogSearch> madeSearch;
  const auto& search = sources.catalogSearch ? *sources.catalogSearch : madeSearch.emplace(catalog);
  Content::AvailableList list;
  list.categories = search.categories();
  std::optional<std::string> category;
  if (!sources.selectedCategory.empty()) category = std::string(sources.selectedCategory);
  list.plugins = search.filter(sources.searchQuery, category);
  if (list.plugins.empty()) list.emptyText = emptyAvailableText(catalog);
  list.partialFailureNotice = !catalog.loadErrors.empty();
  return list;
}

}  // namespace

SettingsPluginManagementContent SettingsPluginManagementContent::make(const SettingsPluginManagementSources& sources) {
  Content content;
  content.installed = installedCard(sources);
  content.available.refreshEnabled = !sources.isLoading && !sources.isAutomaticallyUpdating;
  if (sources.catalog) content.available.list = availableList(*sources.catalog, sources);
  content.marketplaces.addEnabled = sources.catalog && !sources.isAutomaticallyUpdating;
  content.marketplaces.listed = sources.catalog.has_value();
  if (sources.catalog) {
    for (const auto& marketplace : sources.catalog->marketplaces)
      content.marketplaces.marketplaces.push_back(&marketplace);
    if (!sources.catalog->loadErrors.empty()) content.loadErrors = sources.catalog->loadErrors;
  }
  if (sources.runtimeReady && sources.hasFailure) content.failure = Failure{content.available.refreshEnabled};
  return content;
}

std::string settingsPluginCategoryAfterCatalogChange(std::string_view selectedCategory,
                                                     const std::optional<AgentPluginCatalog>& catalog) {
  if (selectedCategory.empty() || !catalog) return std::string(selectedCategory);
  const auto offered = categories(*catalog);
  if (std::ranges::find(offered, selectedCategory) != offered.end()) return std::string(selectedCategory);
  return {};
}

}  // namespace wayfern
