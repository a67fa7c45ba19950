#pragma once
// What one marketplace row shows: its title, how many plugins it offers, whether it is busy (then the
// whole row is disabled and shows a progress indicator), and what ends it: the remote-catalog label for a
// marketplace without a local path, nothing for the office tools' own marketplace, else a remove button.
#include <string>

#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

struct SettingsMarketplaceRowPresentation {
  enum class Trailing { remoteCatalogLabel, nothing, removeButton };

  std::string title;
  std::string countLine;
  bool busy = false;
  Trailing trailing = Trailing::removeButton;

  // `busy`: the model upgrades every marketplace, or changes this one.
  static SettingsMarketplaceRowPresentation make(const AgentPluginMarketplace& marketplace, bool busy,
                                                 WayfernLanguage language);
  friend bool operator==(const SettingsMarketplaceRowPresentation&,
                         const SettingsMarketplaceRowPresentation&) = default;
};

}  // namespace wayfern
