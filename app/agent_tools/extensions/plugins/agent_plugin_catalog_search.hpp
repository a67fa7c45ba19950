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

// `collationLocale` orders titles ignoring case; empty is the environment's locale.
std::vector<AgentPluginSummary> filterPlugins(const AgentPluginCatalog& catalog, std::string_view query,
                                              const std::optional<std::string>& category,
                                              std::string_view collationLocale = {});
std::vector<std::string> categories(const AgentPluginCatalog& catalog, std::string_view collationLocale = {});

}  // namespace wayfern
