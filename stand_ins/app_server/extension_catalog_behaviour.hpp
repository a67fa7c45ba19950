#pragma once
// What a scenario's "extensions" member says about the stand-in's skills, MCP servers and plugins.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace stand_in {

struct ExtensionResource {
  std::string server;
  std::string uri;
  foundation::Json contents;  // the "contents" array as answered; a text item may give "textBytes" instead
  friend bool operator==(const ExtensionResource&, const ExtensionResource&) = default;
};

struct ExtensionCatalogBehaviour {
  foundation::Json skills = foundation::JsonArray{};      // skill records as "skills/list" lists them
  std::map<std::string, bool> effectiveEnabled;           // a skill path whose write always ends in this state
  foundation::Json mcpServers = foundation::JsonArray{};  // status entries as "mcpServerStatus/list" lists them
  std::optional<std::int64_t> pageSize;                   // servers per page (default: the request's "limit")
  std::optional<std::string> authorizationUrl;            // default "https://auth.example.test/authorize/<name>"
  std::vector<ExtensionResource> resources;
  std::map<std::string, foundation::Json> pluginAnswers;  // "plugin/list", "plugin/read", "plugin/install" results
  std::optional<foundation::Json> plugins;                // the plugin setup kept while running (ScriptedPlugins)
  friend bool operator==(const ExtensionCatalogBehaviour&, const ExtensionCatalogBehaviour&) = default;
};

// The "extensions" member; throws std::invalid_argument naming what is wrong.
ExtensionCatalogBehaviour parseExtensionCatalogBehaviour(const foundation::Json& value);

}  // namespace stand_in
