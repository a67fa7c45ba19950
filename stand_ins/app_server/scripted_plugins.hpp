#pragma once
// The plugin setup a scenario gives the stand-in ("extensions" > "plugins"), kept as the runtime keeps it
// while it runs: marketplaces (local ones with a "path", remote ones without), their plugins as
// "plugin/list" lists them, each with its detail (skills, MCP servers, apps, hooks), the apps an install
// says need sign-in, and failures scripted per request. Installs and uninstalls change what is listed;
// marketplaces can be added (from any source, as remote ones) and removed; an installed plugin's MCP
// servers join the server status list with its "pluginId". Delays are the rules' `hold` and `release`.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace stand_in {

class ScriptedPlugins {
 public:
  // The scenario's member; throws std::invalid_argument naming what is wrong.
  static ScriptedPlugins fromScenario(const foundation::Json& value);

  static bool answers(std::string_view method);
  // The result of the request, or the JSON-RPC error it is refused with.
  std::expected<foundation::Json, foundation::Json> answer(std::string_view method, const foundation::Json& params);
  // The plugin servers of that name list as signed in ("oAuth") from now on.
  void signIn(const std::string& serverName);
  // The status entries of the installed plugins' MCP servers.
  std::vector<foundation::Json> installedServers() const;

 private:
  struct Plugin {
    foundation::Json summary;  // as "plugin/list" lists it, "installed" kept current
    foundation::Json skills;
    foundation::Json mcpServers;  // status entries
    foundation::Json apps;
    foundation::Json hooks;
    foundation::Json appsNeedingAuth;
    std::map<std::string, foundation::Json> failures;  // method -> error
  };
  struct Marketplace {
    std::string name;
    std::optional<std::string> path;
    std::vector<Plugin> plugins;
  };

  std::expected<foundation::Json, foundation::Json> pluginRequest(std::string_view method,
                                                                  const foundation::Json& params);
  std::expected<foundation::Json, foundation::Json> marketplaceRequest(std::string_view method,
                                                                       const foundation::Json& params);
  foundation::Json list() const;
  // The plugin a read or install names ("pluginName" with "marketplacePath" or "remoteMarketplaceName").
  Plugin* namedPlugin(const foundation::Json& params);
  Plugin* pluginWithID(const std::string& id);

  std::vector<Marketplace> marketplaces_;
  foundation::Json featuredPluginIds_;
  foundation::Json loadErrors_;
  foundation::Json upgradeErrors_;
  std::map<std::string, foundation::Json> failures_;  // marketplace method -> error
};

}  // namespace stand_in
