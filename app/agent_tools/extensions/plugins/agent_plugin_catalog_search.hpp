#pragma once
// Browsing the plugins that are not installed yet: a free-text query and an optional category (compared as
// `categories` folds it, so its one entry reaches every spelling), featured plugins first; and the
// categories to choose from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"

namespace wayfern {

// White space and line breaks trimmed from both ends, then folded for search: case, accents and width
// ignored, the same under every locale.
std::string normalizedSearchText(std::string_view text);

// The plugins of one catalog to browse, in the order `filterPlugins` lists them, with their texts folded
// once (and the catalog's `categories`): a query then only compares, so a search field can filter on every
// keystroke. Keeps no reference to the catalog. `collationLocale` orders titles ignoring case; empty is
// the environment's locale.
class AgentPluginCatalogSearch {
 public:
  explicit AgentPluginCatalogSearch(const AgentPluginCatalog& catalog, std::string_view collationLocale = {});
  std::vector<AgentPluginSummary> filter(std::string_view query, const std::optional<std::string>& category) const;
  const std::vector<std::string>& categories() const { return categories_; }

 private:
  struct Entry {
    AgentPluginSummary plugin;
    std::vector<std::string> foldedTexts;
    std::optional<std::string> categoryKey;
  };
  std::vector<Entry> entries_;
  std::vector<std::string> categories_;
};

// As `AgentPluginCatalogSearch(catalog, collationLocale).filter(query, category)`.
std::vector<AgentPluginSummary> filterPlugins(const AgentPluginCatalog& catalog, std::string_view query,
                                              const std::optional<std::string>& category,
                                              std::string_view collationLocale = {});
std::vector<std::string> categories(const AgentPluginCatalog& catalog, std::string_view collationLocale = {});

}  // namespace wayfern
