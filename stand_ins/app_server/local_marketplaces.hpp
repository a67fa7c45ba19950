#pragma once
// The marketplaces a client adds from local folders, as the runtime keeps them for one launch: each folder
// holds ".agents/plugins/marketplace.json" ({"name", "plugins": [{"name", "source": "<folder in it>"}]}),
// and each plugin's folder its ".vaded-plugin/plugin.json" ("version") and "skills/<name>/SKILL.md".
// "plugin/list" lists their plugins (installed once "plugin/install" named them), and an installed
// plugin's skills join "skills/list" as "<plugin>:<skill>" at their place in the runtime's plugin store.
// Nothing is kept across launches.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace stand_in {

class LocalMarketplaces {
 public:
  // The "marketplace/add" result for the folder `source`; nothing when it holds no readable marketplace.
  std::optional<foundation::Json> add(const std::string& source);
  // Whether a marketplace of that name was added (and is now gone).
  bool remove(const std::string& name);
  // The "plugin/list" result.
  foundation::Json list() const;
  // The "plugin/install" result for the plugin "pluginName" of the marketplace at "marketplacePath";
  // nothing when no added marketplace lists it.
  std::optional<foundation::Json> install(const foundation::Json& params);
  // The installed plugins' skill records.
  std::vector<foundation::Json> skills() const;

 private:
  struct Plugin {
    std::string name;
    std::filesystem::path root;
    std::string version;
  };
  struct Marketplace {
    std::string name;
    std::filesystem::path file;  // its marketplace.json
    std::vector<Plugin> plugins;
  };

  std::vector<Marketplace> marketplaces_;
  std::set<std::string> installed_;  // "<plugin>@<marketplace>"
};

}  // namespace stand_in
