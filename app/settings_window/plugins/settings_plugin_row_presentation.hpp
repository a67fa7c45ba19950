#pragma once
// What one plugin row shows, worked out from the plugin's summary and the model's state for it: the
// title, the featured badge, the texts from the catalog (verbatim), the one notice line, and the state
// of the install control and the details button. Both plugin lists use the same row.
#include <optional>
#include <string>

#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

// The marketplace name, then category, developer and version (the local one first) where present,
// joined by " · ".
std::string pluginMetadataLine(const AgentPluginSummary& plugin);

// The model's state of one plugin, as the row reads it.
struct SettingsPluginRowState {
  bool featured = false;        // the current catalog features it
  bool pending = false;         // its install or uninstall runs
  bool outcomeUnknown = false;  // its last install's outcome is unknown
};

struct SettingsPluginRowPresentation {
  enum class Notice { none, blockReason, authenticationOnInstall };
  enum class InstallControl { installedLabel, installButton };

  std::string title;
  bool featured = false;
  std::optional<std::string> shortDescription;
  std::string metadataLine;
  Notice notice = Notice::none;
  std::string noticeText;  // localized; empty without a notice
  InstallControl installControl = InstallControl::installButton;
  bool installShowsProgress = false;  // the button's label is a progress indicator
  bool canInstall = false;
  bool detailsEnabled = true;

  static SettingsPluginRowPresentation make(const AgentPluginSummary& plugin, const SettingsPluginRowState& state,
                                            WayfernLanguage language);
  friend bool operator==(const SettingsPluginRowPresentation&, const SettingsPluginRowPresentation&) = default;
};

}  // namespace wayfern
