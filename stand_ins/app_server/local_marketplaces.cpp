#include "stand_ins/app_server/local_marketplaces.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr const char* kMarketplaceFile = ".agents/plugins/marketplace.json";

std::optional<Json> jsonFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto json = foundation::readJson(text);
  if (!json || json->ifObject() == nullptr) return std::nullopt;
  return *json;
}

// The folder without "." pieces or a trailing separator.
std::string plainPath(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::optional<Json> LocalMarketplaces::add(const std::string& source) {
  const fs::path root(source);
  const auto record = jsonFile(root / kMarketplaceFile);
  const auto* name = record ? record->findString("name") : nullptr;
  if (name == nullptr || name->empty()) return std::nullopt;
  Marketplace marketplace{*name, root / kMarketplaceFile, {}};
  if (const Json* plugins = record->find("plugins"); plugins && plugins->ifArray()) {
    for (const Json& plugin : *plugins->ifArray()) {
      const auto* pluginName = plugin.findString("name");
      if (pluginName == nullptr) continue;
      const auto* folder = plugin.findString("source");
      const fs::path pluginRoot = plainPath(root / (folder ? *folder : std::string(".")));
      const auto manifest = jsonFile(pluginRoot / ".vaded-plugin/plugin.json");
      const auto* version = manifest ? manifest->findString("version") : nullptr;
      marketplace.plugins.push_back({*pluginName, pluginRoot, version ? *version : std::string()});
    }
  }
  const bool already = remove(marketplace.name);
  marketplaces_.push_back(std::move(marketplace));
  return Json(JsonObject{{"alreadyAdded", Json(already)},
                         {"installedRoot", Json(plainPath(root))},
                         {"marketplaceName", Json(*name)}});
}

bool LocalMarketplaces::remove(const std::string& name) {
  return std::erase_if(marketplaces_, [&](const Marketplace& marketplace) { return marketplace.name == name; }) > 0;
}

Json LocalMarketplaces::list() const {
  JsonArray marketplaces;
  for (const Marketplace& marketplace : marketplaces_) {
    JsonArray plugins;
    for (const Plugin& plugin : marketplace.plugins) {
      const std::string id = plugin.name + "@" + marketplace.name;
      plugins.emplace_back(JsonObject{{"id", Json(id)},
                                      {"name", Json(plugin.name)},
                                      {"installed", Json(installed_.contains(id))},
                                      {"enabled", Json(true)},
                                      {"installPolicy", Json("AVAILABLE")},
                                      {"authPolicy", Json("ON_USE")},
                                      {"source", JsonObject{{"type", Json("local")},
                                                            {"path", Json(plugin.root.string())}}},
                                      {"localVersion", Json(plugin.version)}});
    }
    marketplaces.emplace_back(JsonObject{{"name", Json(marketplace.name)},
                                         {"path", Json(marketplace.file.string())},
                                         {"plugins", Json(std::move(plugins))}});
  }
  return JsonObject{{"marketplaces", Json(std::move(marketplaces))}};
}

std::optional<Json> LocalMarketplaces::install(const Json& params) {
  const auto* pluginName = params.findString("pluginName");
  const auto* path = params.findString("marketplacePath");
  if (pluginName == nullptr || path == nullptr) return std::nullopt;
  for (const Marketplace& marketplace : marketplaces_) {
    if (marketplace.file != fs::path(*path)) continue;
    if (std::ranges::none_of(marketplace.plugins, [&](const Plugin& plugin) { return plugin.name == *pluginName; })) {
      return std::nullopt;
    }
    installed_.insert(*pluginName + "@" + marketplace.name);
    return Json(JsonObject{{"appsNeedingAuth", JsonArray{}}, {"authPolicy", Json("ON_USE")}});
  }
  return std::nullopt;
}

std::vector<Json> LocalMarketplaces::skills() const {
  std::vector<Json> skills;
  for (const Marketplace& marketplace : marketplaces_) {
    for (const Plugin& plugin : marketplace.plugins) {
      if (!installed_.contains(plugin.name + "@" + marketplace.name)) continue;
      std::error_code error;
      std::vector<std::string> names;
      for (const auto& item : fs::directory_iterator(plugin.root / "skills", error)) {
        if (fs::is_regular_file(item.path() / "SKILL.md")) names.push_back(item.path().filename().string());
      }
      std::ranges::sort(names);
      // Installing copies a plugin into the store: "plugins/cache/<marketplace>/<plugin>/<version>".
      const fs::path store = fs::path("/stand-in/plugins/cache") / marketplace.name / plugin.name / plugin.version;
      for (const std::string& name : names) {
        skills.emplace_back(JsonObject{{"name", Json(plugin.name + ":" + name)},
                                       {"description", Json("The " + name + " skill of " + plugin.name + ".")},
                                       {"path", Json((store / "skills" / name / "SKILL.md").string())},
                                       {"scope", Json("user")},
                                       {"enabled", Json(true)}});
      }
    }
  }
  return skills;
}

}  // namespace stand_in
