#include "app/settings_window/plugins/settings_marketplace_row_presentation.hpp"

#include "app/agent_tools/office_tools/registration/office_plugin_identity.hpp"
#include "app/settings_window/style/settings_text_format.hpp"

namespace wayfern {

SettingsMarketplaceRowPresentation SettingsMarketplaceRowPresentation::make(const AgentPluginMarketplace& marketplace,
                                                                            bool busy, WayfernLanguage language) {
  SettingsMarketplaceRowPresentation row;
  row.title = marketplace.displayName ? *marketplace.displayName : marketplace.name;
  row.countLine = settingsCountText(kSettingsExtensionsMarketplaceOnePlugin, kSettingsExtensionsMarketplacePlugins,
                                    marketplace.plugins.size(), language);
  row.busy = busy;
  if (!marketplace.path) {
    row.trailing = Trailing::remoteCatalogLabel;
  } else if (marketplace.name == kOfficeMarketplaceName) {
    row.trailing = Trailing::nothing;
  } else {
    row.trailing = Trailing::removeButton;
  }
  return row;
}

}  // namespace wayfern
