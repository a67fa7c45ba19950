#include "stand_ins/app_server/scripted_plugins.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace stand_in {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

[[noreturn]] void pluginsInvalid(const std::string& what) {
  throw std::invalid_argument("extensions.plugins: " + what);
}

const JsonObject& objectOf(const Json& value, const std::string& what) {
  if (value.ifObject() == nullptr) pluginsInvalid(what + " must be an object");
  return *value.ifObject();
}

const JsonArray& objectsOf(const Json* value, const std::string& what) {
  static const JsonArray none;
  if (value == nullptr) return none;
  if (value->ifArray() == nullptr) pluginsInvalid(what + " must be an array of objects");
  for (const Json& element : *value->ifArray()) objectOf(element, what + "[]");
  return *value->ifArray();
}

std::string textOf(const Json& object, std::string_view name, const std::string& what) {
  const auto* text = object.findString(name);
  if (text == nullptr || text->empty()) pluginsInvalid(what + "." + std::string(name) + " must be a non-empty text");
  return *text;
}

std::string paramText(const Json& params, std::string_view name) {
  const auto* text = params.findString(name);
  return text ? *text : std::string();
}

void checkMembers(const JsonObject& object, const std::set<std::string>& known, const std::string& what) {
  for (const auto& [name, member] : object) {
    if (!known.contains(name)) pluginsInvalid(what + " has the unknown member " + name);
  }
}

// Method -> the error the request is refused with.
std::map<std::string, Json> failuresOf(const Json* value, const std::set<std::string>& methods,
                                       const std::string& what) {
  std::map<std::string, Json> failures;
  if (value == nullptr) return failures;
  for (const auto& [method, error] : objectOf(*value, what)) {
    if (!methods.contains(method)) pluginsInvalid(what + " names " + method + ", which it cannot fail");
    objectOf(error, what + "." + method);
    failures[method] = error;
  }
  return failures;
}

Json arrayOr(const Json* value, const std::string& what) { return value ? Json(objectsOf(value, what)) : JsonArray{}; }

std::expected<Json, Json> refused(std::string message) {
  return std::unexpected(Json(JsonObject{{"code", Json(std::int64_t{-32600})}, {"message", Json(std::move(message))}}));
}

bool isInstalled(const Json& summary) {
  const Json* installed = summary.find("installed");
  return installed && installed->ifBool() && *installed->ifBool();
}

const std::set<std::string>& pluginMethods() {
  static const std::set<std::string> methods{"plugin/read", "plugin/install", "plugin/uninstall"};
  return methods;
}

const std::set<std::string>& marketplaceMethods() {
  static const std::set<std::string> methods{"plugin/list", "marketplace/add", "marketplace/upgrade",
                                             "marketplace/remove"};
  return methods;
}

}  // namespace

ScriptedPlugins ScriptedPlugins::fromScenario(const Json& value) {
  const auto& object = objectOf(value, "plugins");
  checkMembers(object, {"marketplaces", "featuredPluginIds", "loadErrors", "upgradeErrors", "failures"}, "plugins");
  ScriptedPlugins plugins;
  std::set<std::string> names;
  for (const Json& entry : objectsOf(findMember(object, "marketplaces"), "marketplaces")) {
    checkMembers(*entry.ifObject(), {"name", "path", "plugins"}, "marketplaces[]");
    Marketplace marketplace{textOf(entry, "name", "marketplaces[]"), std::nullopt, {}};
    if (!names.insert(marketplace.name).second) pluginsInvalid("two marketplaces are named " + marketplace.name);
    if (entry.find("path")) marketplace.path = textOf(entry, "path", "marketplaces[]");
    for (const Json& plugin : objectsOf(entry.find("plugins"), "marketplaces[].plugins")) {
      const std::string where = "marketplaces[].plugins[]";
      checkMembers(*plugin.ifObject(),
                   {"summary", "skills", "mcpServers", "apps", "hooks", "appsNeedingAuth", "failures"}, where);
      const Json* summary = plugin.find("summary");
      if (summary == nullptr) pluginsInvalid(where + ".summary is missing");
      textOf(*summary, "id", where + ".summary");
      textOf(*summary, "name", where + ".summary");
      const auto servers = arrayOr(plugin.find("mcpServers"), where + ".mcpServers");
      for (const Json& server : *servers.ifArray()) textOf(server, "name", where + ".mcpServers[]");
      marketplace.plugins.push_back({*summary, arrayOr(plugin.find("skills"), where + ".skills"), servers,
                                     arrayOr(plugin.find("apps"), where + ".apps"),
                                     arrayOr(plugin.find("hooks"), where + ".hooks"),
                                     arrayOr(plugin.find("appsNeedingAuth"), where + ".appsNeedingAuth"),
                                     failuresOf(plugin.find("failures"), pluginMethods(), where + ".failures")});
    }
    plugins.marketplaces_.push_back(std::move(marketplace));
  }
  const Json* featured = findMember(object, "featuredPluginIds");
  plugins.featuredPluginIds_ = featured ? *featured : Json(JsonArray{});
  if (plugins.featuredPluginIds_.ifArray() == nullptr) pluginsInvalid("featuredPluginIds must be an array");
  plugins.loadErrors_ = arrayOr(findMember(object, "loadErrors"), "loadErrors");
  plugins.upgradeErrors_ = arrayOr(findMember(object, "upgradeErrors"), "upgradeErrors");
  plugins.failures_ = failuresOf(findMember(object, "failures"), marketplaceMethods(), "failures");
  return plugins;
}

bool ScriptedPlugins::answers(std::string_view method) {
  return pluginMethods().contains(std::string(method)) || marketplaceMethods().contains(std::string(method));
}

std::expected<Json, Json> ScriptedPlugins::answer(std::string_view method, const Json& params) {
  if (pluginMethods().contains(std::string(method))) return pluginRequest(method, params);
  if (const auto failure = failures_.find(std::string(method)); failure != failures_.end()) {
    return std::unexpected(failure->second);
  }
  return marketplaceRequest(method, params);
}

std::expected<Json, Json> ScriptedPlugins::pluginRequest(std::string_view method, const Json& params) {
  Plugin* plugin = method == "plugin/uninstall" ? pluginWithID(paramText(params, "pluginId")) : namedPlugin(params);
  if (plugin == nullptr) return refused("no marketplace lists the plugin named in " + std::string(method));
  if (const auto failure = plugin->failures.find(std::string(method)); failure != plugin->failures.end()) {
    return std::unexpected(failure->second);
  }
  if (method == "plugin/read") {
    JsonArray serverNames;
    for (const Json& server : *plugin->mcpServers.ifArray()) serverNames.push_back(*server.find("name"));
    return Json(JsonObject{{"plugin", Json(JsonObject{{"apps", plugin->apps},
                                                      {"hooks", plugin->hooks},
                                                      {"mcpServers", Json(std::move(serverNames))},
                                                      {"skills", plugin->skills},
                                                      {"summary", plugin->summary}})}});
  }
  const bool installing = method == "plugin/install";
  plugin->summary.ifObject()->insert_or_assign("installed", Json(installing));
  if (!installing) return Json(JsonObject{});
  const Json* authPolicy = plugin->summary.find("authPolicy");
  return Json(JsonObject{{"appsNeedingAuth", plugin->appsNeedingAuth},
                         {"authPolicy", authPolicy ? *authPolicy : Json("ON_USE")}});
}

std::expected<Json, Json> ScriptedPlugins::marketplaceRequest(std::string_view method, const Json& params) {
  if (method == "plugin/list") return list();
  if (method == "marketplace/upgrade") {
    JsonArray selected;
    JsonArray roots;
    for (const auto& marketplace : marketplaces_) {
      selected.push_back(Json(marketplace.name));
      if (marketplace.path) roots.push_back(Json(*marketplace.path));
    }
    return Json(JsonObject{{"errors", upgradeErrors_},
                           {"selectedMarketplaces", Json(std::move(selected))},
                           {"upgradedRoots", Json(std::move(roots))}});
  }
  if (method == "marketplace/remove") {
    const auto name = paramText(params, "marketplaceName");
    const auto removed = std::erase_if(marketplaces_, [&](const Marketplace& entry) { return entry.name == name; });
    if (removed == 0) return refused("no marketplace is named " + name);
    return Json(JsonObject{{"marketplaceName", Json(name)}});
  }
  // "marketplace/add": any source becomes a remote marketplace named after its last part.
  auto source = paramText(params, "source");
  while (!source.empty() && source.back() == '/') source.pop_back();
  const auto name = source.substr(source.find_last_of('/') + 1);
  if (name.empty()) return refused("the source names no marketplace");
  const bool alreadyAdded =
      std::ranges::any_of(marketplaces_, [&](const Marketplace& entry) { return entry.name == name; });
  if (!alreadyAdded) marketplaces_.push_back({name, std::nullopt, {}});
  return Json(JsonObject{{"alreadyAdded", Json(alreadyAdded)},
                         {"installedRoot", Json("/stand-in/marketplaces/" + name)},
                         {"marketplaceName", Json(name)}});
}

Json ScriptedPlugins::list() const {
  JsonArray marketplaces;
  for (const auto& marketplace : marketplaces_) {
    JsonArray plugins;
    for (const auto& plugin : marketplace.plugins) plugins.push_back(plugin.summary);
    JsonObject entry{{"name", Json(marketplace.name)}, {"plugins", Json(std::move(plugins))}};
    if (marketplace.path) entry.insert_or_assign("path", Json(*marketplace.path));
    marketplaces.push_back(Json(std::move(entry)));
  }
  return JsonObject{{"featuredPluginIds", featuredPluginIds_},
                    {"marketplaceLoadErrors", loadErrors_},
                    {"marketplaces", Json(std::move(marketplaces))}};
}

ScriptedPlugins::Plugin* ScriptedPlugins::namedPlugin(const Json& params) {
  const auto name = paramText(params, "pluginName");
  const auto* path = params.findString("marketplacePath");
  const auto* remote = params.findString("remoteMarketplaceName");
  for (auto& marketplace : marketplaces_) {
    const bool named =
        (path && marketplace.path == *path) || (remote && !marketplace.path && marketplace.name == *remote);
    if (!named) continue;
    for (auto& plugin : marketplace.plugins) {
      if (paramText(plugin.summary, "name") == name) return &plugin;
    }
  }
  return nullptr;
}

ScriptedPlugins::Plugin* ScriptedPlugins::pluginWithID(const std::string& id) {
  for (auto& marketplace : marketplaces_) {
    for (auto& plugin : marketplace.plugins) {
      if (paramText(plugin.summary, "id") == id && isInstalled(plugin.summary)) return &plugin;
    }
  }
  return nullptr;
}

void ScriptedPlugins::signIn(const std::string& serverName) {
  for (auto& marketplace : marketplaces_) {
    for (auto& plugin : marketplace.plugins) {
      for (Json& server : *plugin.mcpServers.ifArray()) {
        if (paramText(server, "name") == serverName) server.ifObject()->insert_or_assign("authStatus", Json("oAuth"));
      }
    }
  }
}

std::vector<Json> ScriptedPlugins::installedServers() const {
  std::vector<Json> servers;
  for (const auto& marketplace : marketplaces_) {
    for (const auto& plugin : marketplace.plugins) {
      if (!isInstalled(plugin.summary)) continue;
      for (const Json& server : *plugin.mcpServers.ifArray()) {
        JsonObject entry = *server.ifObject();
        entry.insert_or_assign("pluginId", *plugin.summary.find("id"));
        servers.push_back(Json(std::move(entry)));
      }
    }
  }
  return servers;
}

}  // namespace stand_in
