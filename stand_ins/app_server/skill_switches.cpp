#include "stand_ins/app_server/skill_switches.hpp"

#include <utility>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/layered_config.hpp"

namespace stand_in {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr const char* kSkillSwitchesKeyPath = "skills.config";

// The entries under "skills" > "config" of the shown user layer; none when it has no such array.
const JsonArray* skillSwitchEntries(const LayeredConfig& configuration) {
  const Json* user = configuration.shownUserLayer();
  const Json* skills = user ? user->find("skills") : nullptr;
  const Json* entries = skills ? skills->find("config") : nullptr;
  return entries ? entries->ifArray() : nullptr;
}

}  // namespace

std::map<std::string, bool> storedSkillSwitches(const LayeredConfig& configuration) {
  std::map<std::string, bool> switches;
  const JsonArray* entries = skillSwitchEntries(configuration);
  if (entries == nullptr) return switches;
  for (const Json& entry : *entries) {
    const std::string* path = entry.findString("path");
    const Json* enabled = entry.find("enabled");
    if (path != nullptr && enabled != nullptr && enabled->ifBool() != nullptr) switches[*path] = *enabled->ifBool();
  }
  return switches;
}

void keepSkillSwitch(LayeredConfig& configuration, const std::string& path, bool enabled) {
  JsonArray kept;
  if (const JsonArray* entries = skillSwitchEntries(configuration)) {
    for (const Json& entry : *entries) {
      const std::string* entryPath = entry.findString("path");
      if (entryPath == nullptr || *entryPath != path) kept.push_back(entry);
    }
  }
  kept.push_back(Json(JsonObject{{"enabled", Json(enabled)}, {"path", Json(path)}}));
  const Json edit = JsonObject{{"keyPath", Json(kSkillSwitchesKeyPath)}, {"mergeStrategy", Json("replace")},
                               {"value", Json(std::move(kept))}};
  configuration.answer(Json(0), "config/batchWrite",
                       Json(JsonObject{{"edits", Json(JsonArray{edit})}, {"expectedVersion", Json()}}));
}

}  // namespace stand_in
