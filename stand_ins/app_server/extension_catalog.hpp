#pragma once
// The runtime's skills, MCP servers and plugins as a stand-in keeps them when its scenario asks for them:
// "skills/list" and "skills/config/write" (the written state kept per path), "mcpServerStatus/list" in
// pages with cursors, "mcpServer/oauth/login", "config/mcpServer/reload"
// (the servers of the user configuration join the list), "mcpServer/resource/read" of the scenario's
// resources, and the plugin and marketplace requests.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/extension_catalog_behaviour.hpp"

namespace stand_in {

class LayeredConfig;

// The names under "mcp_servers" of the user layer of `configuration`.
std::vector<std::string> configuredMcpServers(LayeredConfig& configuration);

class ExtensionCatalog {
 public:
  // `configuredServers`: the names under "mcp_servers" of the user configuration, read at every reload.
  ExtensionCatalog(ExtensionCatalogBehaviour behaviour, std::function<std::vector<std::string>()> configuredServers);

  static bool answers(std::string_view method);
  // The response to the request `id`, then any notification it sets off.
  std::vector<foundation::Json> answer(const foundation::Json& id, std::string_view method,
                                       const foundation::Json& params);

 private:
  foundation::Json skillsList(const foundation::Json& params) const;
  foundation::Json skillsConfigWrite(const foundation::Json& id, const foundation::Json& params);
  foundation::Json statusList(const foundation::Json& id, const foundation::Json& params) const;
  foundation::Json resourceRead(const foundation::Json& id, const foundation::Json& params) const;
  foundation::Json pluginAnswer(const foundation::Json& id, std::string_view method,
                                const foundation::Json& params) const;
  std::vector<foundation::Json> listedServers() const;

  ExtensionCatalogBehaviour behaviour_;
  std::function<std::vector<std::string>()> configuredServers_;
  std::vector<std::string> reloadedServers_;  // the configured servers as of the last reload
};

}  // namespace stand_in
