#pragma once
// The runtime's skills, MCP servers and plugins as a stand-in keeps them when its scenario asks for them:
// "skills/list" and "skills/config/write" (the written state kept per path in the user configuration, when
// there is one), "mcpServerStatus/list" in
// pages with cursors, "mcpServer/oauth/login", "config/mcpServer/reload"
// (the servers of the user configuration join the list), "mcpServer/resource/read" of the scenario's
// resources, and the plugin and marketplace requests: as the scenario scripts them, or else over the
// marketplaces added from local folders.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/extension_catalog_behaviour.hpp"
#include "stand_ins/app_server/local_marketplaces.hpp"
#include "stand_ins/app_server/scripted_plugins.hpp"

namespace stand_in {

class LayeredConfig;

class ExtensionCatalog {
 public:
  // `userConfiguration` (may be none): its user layer names the configured MCP servers, read at every
  // reload, and keeps the skill switches, read when the catalog is made and at every "skills/list".
  ExtensionCatalog(ExtensionCatalogBehaviour behaviour, LayeredConfig* userConfiguration);

  static bool answers(std::string_view method);
  // A rule sent the notification: a successful sign-in's completion signs the plugin server in.
  void notified(std::string_view method, const foundation::Json& params);
  // The response to the request `id`, then any notification it sets off.
  std::vector<foundation::Json> answer(const foundation::Json& id, std::string_view method,
                                       const foundation::Json& params);

 private:
  foundation::Json skillsList(const foundation::Json& params);
  foundation::Json skillsConfigWrite(const foundation::Json& id, const foundation::Json& params);
  foundation::Json statusList(const foundation::Json& id, const foundation::Json& params) const;
  foundation::Json resourceRead(const foundation::Json& id, const foundation::Json& params) const;
  foundation::Json pluginAnswer(const foundation::Json& id, std::string_view method, const foundation::Json& params);
  std::optional<foundation::Json> localFolderAnswer(std::string_view method, const foundation::Json& params);
  void appendLocalMarketplaces(foundation::Json& listed) const;
  std::vector<foundation::Json> listedServers() const;
  void applyStoredSkillSwitches();
  bool enabledAfterWrite(const std::string& path, bool requested) const;

  ExtensionCatalogBehaviour behaviour_;
  LayeredConfig* userConfiguration_;
  std::vector<std::string> reloadedServers_;  // the configured servers as of the last reload
  LocalMarketplaces marketplaces_;
  std::optional<ScriptedPlugins> plugins_;
};

}  // namespace stand_in
