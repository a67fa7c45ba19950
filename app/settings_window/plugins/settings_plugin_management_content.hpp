#pragma once
// What the plugins section shows, worked out on every change from the model's state and the section's
// own fields; nothing is cached but the catalog's folded search texts the section may pass. Up to five
// cards, in order: the installed plugins, the available plugins (search, category menu, list,
// partial-failure notice), the marketplaces, the marketplaces that failed to load (only with load errors)
// and the failure card (only while the runtime is ready and the model holds a failure). Rows are the
// plugins and marketplaces themselves; each row works out its own presentation.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog_search.hpp"
#include "app/settings_window/style/settings_texts.hpp"

namespace wayfern {

struct SettingsPluginManagementSources {
  const std::optional<AgentPluginCatalog>& catalog;
  const AgentPluginCatalogSearch* catalogSearch = nullptr;  // over `catalog`; none: made from it here
  bool isLoading = false;
  bool isAutomaticallyUpdating = false;
  bool hasFailure = false;  // a failure code or a catalog failure
  bool runtimeReady = false;
  std::string_view searchQuery = {};
  std::string_view selectedCategory = {};  // empty: all categories
};

struct SettingsPluginManagementContent {
  struct Installed {
    enum class State { rows, empty, loading, nothing };
    State state = State::nothing;
    std::vector<AgentPluginSummary> plugins;
  };
  // Shown only while there is a catalog.
  struct AvailableList {
    std::vector<std::string> categories;  // the menu's items after "all"; the menu is disabled without any
    std::vector<AgentPluginSummary> plugins;
    std::optional<SettingsText> emptyText;  // when no plugin is listed
    bool partialFailureNotice = false;
  };
  struct Available {
    bool refreshEnabled = false;
    std::optional<AvailableList> list;
  };
  struct Marketplaces {
    bool addEnabled = false;
    bool listed = false;  // there is a catalog: its marketplaces, or the empty label without any
    std::vector<const AgentPluginMarketplace*> marketplaces;  // into the sources' catalog
  };
  struct Failure {
    bool refreshEnabled = false;
  };

  Installed installed;
  Available available;
  Marketplaces marketplaces;
  std::optional<std::vector<AgentPluginMarketplaceLoadError>> loadErrors;  // the fourth card
  std::optional<Failure> failure;                                          // the fifth card

  static SettingsPluginManagementContent make(const SettingsPluginManagementSources& sources);
};

// The category menu's selection after the catalog changed: the selection, or empty (all categories) when
// the new catalog offers no category of exactly that name. An absent catalog keeps it.
std::string settingsPluginCategoryAfterCatalogChange(std::string_view selectedCategory,
                                                     const std::optional<AgentPluginCatalog>& catalog);

}  // namespace wayfern
