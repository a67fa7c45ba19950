#include "stand_ins/app_server/extension_catalog.hpp"

#include <algorithm>

#include <charconv>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>

#include "stand_ins/app_server/layered_config.hpp"
#include "stand_ins/app_server/skill_switches.hpp"

namespace stand_in {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json extensionResponse(const Json& id, Json result) { return JsonObject{{"id", id}, {"result", std::move(result)}}; }

Json extensionError(const Json& id, std::int64_t code, std::string message) {
  return JsonObject{{"error", JsonObject{{"code", Json(code)}, {"message", Json(std::move(message))}}}, {"id", id}};
}

std::string extensionText(const Json& params, std::string_view name) {
  const auto* text = params.findString(name);
  return text ? *text : std::string();
}

// A server the user configured, as the runtime lists one it started without tools.
Json configuredServerStatus(const std::string& name) {
  return JsonObject{{"authStatus", Json("unsupported")}, {"name", Json(name)}, {"resourceTemplates", JsonArray{}},
                    {"resources", JsonArray{}}, {"tools", JsonObject{}}};
}

// "textBytes": N stands for a text of N bytes, so a scenario can ask for megabytes without holding them.
Json expandedContents(const Json& contents) {
  JsonArray items;
  for (const Json& item : *contents.ifArray()) {
    const Json* bytes = item.find("textBytes");
    if (bytes == nullptr || bytes->ifInteger() == nullptr) {
      items.push_back(item);
      continue;
    }
    JsonObject expanded = *item.ifObject();
    expanded.erase("textBytes");
    expanded.insert_or_assign("text", Json(std::string(static_cast<std::size_t>(*bytes->ifInteger()), 'r')));
    items.push_back(Json(std::move(expanded)));
  }
  return items;
}

const std::set<std::string_view, std::less<>>& answeredMethods() {
  static const std::set<std::string_view, std::less<>> methods{
      "skills/list",      "skills/config/write", "mcpServerStatus/list", "mcpServer/oauth/login",
      "config/mcpServer/reload", "mcpServer/resource/read", "plugin/list",  "plugin/read",
      "plugin/install",   "plugin/uninstall",    "marketplace/add",      "marketplace/upgrade",
      "marketplace/remove"};
  return methods;
}

// The names under "mcp_servers" of the user layer of `configuration`.
std::vector<std::string> configuredMcpServers(const LayeredConfig& configuration) {
  std::vector<std::string> names;
  const Json* user = configuration.shownUserLayer();
  const Json* servers = user ? user->find("mcp_servers") : nullptr;
  if (servers == nullptr || servers->ifObject() == nullptr) return names;
  for (const auto& [server, entry] : *servers->ifObject()) names.push_back(server);
  return names;
}

}  // namespace

ExtensionCatalog::ExtensionCatalog(ExtensionCatalogBehaviour behaviour, LayeredConfig* userConfiguration)
    : behaviour_(std::move(behaviour)), userConfiguration_(userConfiguration) {
  if (behaviour_.plugins) plugins_ = ScriptedPlugins::fromScenario(*behaviour_.plugins);
  if (userConfiguration_ == nullptr) return;
  reloadedServers_ = configuredMcpServers(*userConfiguration_);
  applyStoredSkillSwitches();
}

bool ExtensionCatalog::answers(std::string_view method) { return answeredMethods().contains(method); }

std::vector<Json> ExtensionCatalog::answer(const Json& id, std::string_view method, const Json& params) {
  if (method == "skills/list") return {extensionResponse(id, skillsList(params))};
  if (method == "skills/config/write") return {skillsConfigWrite(id, params)};
  if (method == "mcpServerStatus/list") return {statusList(id, params)};
  if (method == "mcpServer/resource/read") return {resourceRead(id, params)};
  if (method == "config/mcpServer/reload") {
    if (userConfiguration_) reloadedServers_ = configuredMcpServers(*userConfiguration_);
    return {extensionResponse(id, JsonObject{})};
  }
  if (method == "mcpServer/oauth/login") {
    const auto name = extensionText(params, "name");
    const auto url = behaviour_.authorizationUrl.value_or("https://auth.example.test/authorize/" + name);
    // The completion notification comes once the person is done in the browser: a scenario rule sends it.
    return {extensionResponse(id, JsonObject{{"authorizationUrl", Json(url)}})};
  }
  return {pluginAnswer(id, method, params)};
}

void ExtensionCatalog::notified(std::string_view method, const Json& params) {
  const Json* success = params.find("success");
  if (!plugins_ || method != "mcpServer/oauthLogin/completed" || !success || success->ifBool() == nullptr) return;
  if (*success->ifBool()) plugins_->signIn(extensionText(params, "name"));
}

Json ExtensionCatalog::skillsList(const Json& params) {
  applyStoredSkillSwitches();
  const Json* cwds = params.find("cwds");
  const Json cwd = cwds && cwds->ifArray() && !cwds->ifArray()->empty() ? cwds->ifArray()->front() : Json("");
  JsonArray skills = *behaviour_.skills.ifArray();
  for (Json& skill : marketplaces_.skills()) skills.push_back(std::move(skill));
  JsonObject listed{{"cwd", cwd}, {"errors", JsonArray{}}, {"skills", std::move(skills)}};
  return JsonObject{{"data", JsonArray{std::move(listed)}}};
}

Json ExtensionCatalog::skillsConfigWrite(const Json& id, const Json& params) {
  const auto path = extensionText(params, "path");
  const Json* enabled = params.find("enabled");
  if (enabled == nullptr || enabled->ifBool() == nullptr) return extensionError(id, -32602, "enabled must be a boolean");
  for (Json& skill : *behaviour_.skills.ifArray()) {
    if (extensionText(skill, "path") != path) continue;
    const bool effective = enabledAfterWrite(path, *enabled->ifBool());
    skill.ifObject()->insert_or_assign("enabled", Json(effective));
    // What was asked is kept; a forced state wins again whenever the switches are applied.
    if (userConfiguration_) keepSkillSwitch(*userConfiguration_, path, *enabled->ifBool());
    return extensionResponse(id, JsonObject{{"effectiveEnabled", Json(effective)}});
  }
  return extensionError(id, -32600, "skill not found: " + path);
}

bool ExtensionCatalog::enabledAfterWrite(const std::string& path, bool requested) const {
  const auto forced = behaviour_.effectiveEnabled.find(path);
  return forced != behaviour_.effectiveEnabled.end() ? forced->second : requested;
}

// A skill without a stored switch keeps the state it has.
void ExtensionCatalog::applyStoredSkillSwitches() {
  if (userConfiguration_ == nullptr) return;
  const auto stored = storedSkillSwitches(*userConfiguration_);
  if (stored.empty()) return;
  for (Json& skill : *behaviour_.skills.ifArray()) {
    const auto entry = stored.find(extensionText(skill, "path"));
    if (entry != stored.end()) skill.ifObject()->insert_or_assign("enabled", Json(enabledAfterWrite(entry->first, entry->second)));
  }
}

std::vector<Json> ExtensionCatalog::listedServers() const {
  std::vector<Json> servers(behaviour_.mcpServers.ifArray()->begin(), behaviour_.mcpServers.ifArray()->end());
  std::set<std::string> names;
  if (plugins_) std::ranges::move(plugins_->installedServers(), std::back_inserter(servers));
  for (const Json& server : servers) names.insert(extensionText(server, "name"));
  for (const auto& name : reloadedServers_) {
    if (names.insert(name).second) servers.push_back(configuredServerStatus(name));
  }
  return servers;
}

Json ExtensionCatalog::statusList(const Json& id, const Json& params) const {
  const auto servers = listedServers();
  std::int64_t limit = 100;
  if (const Json* requested = params.find("limit"); requested && requested->ifInteger()) limit = *requested->ifInteger();
  const std::int64_t pageSize = behaviour_.pageSize.value_or(limit);
  if (pageSize <= 0) return extensionError(id, -32602, "limit must be positive");
  std::size_t offset = 0;
  if (const auto* cursor = params.findString("cursor")) {
    const auto parsed = std::from_chars(cursor->data(), cursor->data() + cursor->size(), offset);
    if (parsed.ec != std::errc() || parsed.ptr != cursor->data() + cursor->size() || offset > servers.size()) {
      return extensionError(id, -32602, "unknown cursor: " + *cursor);
    }
  }
  const std::size_t end = std::min(servers.size(), offset + static_cast<std::size_t>(pageSize));
  JsonArray page(servers.begin() + static_cast<std::ptrdiff_t>(offset), servers.begin() + static_cast<std::ptrdiff_t>(end));
  const Json nextCursor = end < servers.size() ? Json(std::to_string(end)) : Json();
  return extensionResponse(id, JsonObject{{"data", Json(std::move(page))}, {"nextCursor", nextCursor}});
}

Json ExtensionCatalog::resourceRead(const Json& id, const Json& params) const {
  const auto server = extensionText(params, "server");
  const auto uri = extensionText(params, "uri");
  for (const auto& resource : behaviour_.resources) {
    if (resource.server == server && resource.uri == uri) {
      return extensionResponse(id, JsonObject{{"contents", expandedContents(resource.contents)}});
    }
  }
  return extensionError(id, -32602, "resource not found: " + server + " " + uri);
}

// Beside a scripted plugin setup, a folder that holds a marketplace (the office tools' own, one a person
// adds from disk) is added, listed, installed from and removed as without one.
std::optional<Json> ExtensionCatalog::localFolderAnswer(std::string_view method, const Json& params) {
  if (method == "marketplace/add") return marketplaces_.add(extensionText(params, "source"));
  if (method == "plugin/install") return marketplaces_.install(params);
  if (method == "marketplace/remove" && marketplaces_.remove(extensionText(params, "marketplaceName"))) {
    return JsonObject{{"marketplaceName", Json(extensionText(params, "marketplaceName"))}};
  }
  return std::nullopt;
}

void ExtensionCatalog::appendLocalMarketplaces(Json& listed) const {
  const Json local = marketplaces_.list();
  JsonArray* into = listed.ifObject()->at("marketplaces").ifArray();
  for (const Json& marketplace : *local.find("marketplaces")->ifArray()) into->push_back(marketplace);
}

Json ExtensionCatalog::pluginAnswer(const Json& id, std::string_view method, const Json& params) {
  if (const auto scripted = behaviour_.pluginAnswers.find(std::string(method)); scripted != behaviour_.pluginAnswers.end()) {
    return extensionResponse(id, scripted->second);
  }
  if (plugins_ && ScriptedPlugins::answers(method)) {
    if (auto local = localFolderAnswer(method, params)) return extensionResponse(id, std::move(*local));
    auto answered = plugins_->answer(method, params);
    if (!answered) return JsonObject{{"error", std::move(answered.error())}, {"id", id}};
    if (method == "plugin/list") appendLocalMarketplaces(*answered);
    return extensionResponse(id, std::move(*answered));
  }
  if (method == "plugin/uninstall") return extensionResponse(id, JsonObject{});
  if (method == "marketplace/upgrade") {
    return extensionResponse(id, JsonObject{{"errors", JsonArray{}}, {"selectedMarketplaces", JsonArray{}},
                                            {"upgradedRoots", JsonArray{}}});
  }
  if (method == "marketplace/remove") {
    marketplaces_.remove(extensionText(params, "marketplaceName"));
    return extensionResponse(id, JsonObject{{"marketplaceName", Json(extensionText(params, "marketplaceName"))}});
  }
  if (method == "marketplace/add") {
    auto source = extensionText(params, "source");
    if (auto added = marketplaces_.add(source)) return extensionResponse(id, std::move(*added));
    while (!source.empty() && source.back() == '/') source.pop_back();
    const auto name = source.substr(source.find_last_of('/') + 1);
    return extensionResponse(id, JsonObject{{"alreadyAdded", Json(false)},
                                            {"installedRoot", Json("/stand-in/marketplaces/" + name)},
                                            {"marketplaceName", Json(name)}});
  }
  if (method == "plugin/list") return extensionResponse(id, marketplaces_.list());
  if (method == "plugin/install") {
    if (auto installed = marketplaces_.install(params)) return extensionResponse(id, std::move(*installed));
    return extensionError(id, -32600, "no added marketplace lists the plugin " + extensionText(params, "pluginName"));
  }
  return extensionError(id, -32601, "the scenario has no answer for " + std::string(method));
}

}  // namespace stand_in
