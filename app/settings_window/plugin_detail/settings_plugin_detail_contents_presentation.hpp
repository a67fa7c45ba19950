#pragma once
// What the scrolled part of the plugin detail sheet shows of a loaded detail: the description, the
// information rows (links only when they pass the outside-address check), the lists of what the plugin
// includes and its capabilities. Sources are shown without the user name and password a git address
// may carry. Pure.
#include <optional>
#include <string>
#include <vector>

#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/settings_window/style/settings_texts.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

struct SettingsPluginDetailInformationRow {
  SettingsText label;
  std::string value;
  bool isLink = false;  // the value is an https address with a host and no credentials
  friend bool operator==(const SettingsPluginDetailInformationRow&,
                         const SettingsPluginDetailInformationRow&) = default;
};

struct SettingsPluginNameList {
  SettingsText title;
  std::string names;  // joined by ", "
  friend bool operator==(const SettingsPluginNameList&, const SettingsPluginNameList&) = default;
};

struct SettingsPluginDetailContentsPresentation {
  std::optional<std::string> description;
  std::vector<SettingsPluginDetailInformationRow> rows;
  std::vector<SettingsPluginNameList> includes;  // the includes heading shows even when this is empty
  std::optional<SettingsPluginNameList> capabilities;

  static SettingsPluginDetailContentsPresentation make(const AgentPluginDetail& detail,
                                                       WayfernLanguage language = WayfernLanguage::english);
};

// The names joined by ", ", in their order.
std::string settingsPluginJoinedNames(const std::vector<std::string>& names);
// The source as the information grid writes it, a remote catalog named in `language`.
std::string settingsPluginSourceText(const AgentPluginSource& source, WayfernLanguage language = WayfernLanguage::english);
// An information link as the sheet may open it: https with a host and without a user name or password;
// none for anything else.
std::optional<std::string> settingsPluginValidatedLinkURL(const std::optional<std::string>& text);
// `url` without its user name and password when it is an absolute address carrying them; anything
// else unchanged.
std::string settingsPluginURLWithoutCredentials(const std::string& url);

}  // namespace wayfern
