#include "app/conversation/commands/catalogue/skills_list_filter.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 1> kHiddenSystemSkills{"plugin-creator"};

bool isHiddenSystemSkill(const VadedJSONValue& skill) {
  const auto* scope = skill.findString("scope");
  const auto* name = skill.findString("name");
  return scope && *scope == "system" && name &&
         std::ranges::find(kHiddenSystemSkills, std::string_view(*name)) != kHiddenSystemSkills.end();
}

}  // namespace

VadedJSONValue withoutHiddenSkills(VadedJSONValue result) {
  auto* object = result.ifObject();
  const auto data = object ? object->find("data") : VadedJSONObject::iterator{};
  auto* entries = object && data != object->end() ? data->second.ifArray() : nullptr;
  if (!entries) return result;
  for (auto& entry : *entries) {
    auto* fields = entry.ifObject();
    const auto skills = fields ? fields->find("skills") : VadedJSONObject::iterator{};
    auto* list = fields && skills != fields->end() ? skills->second.ifArray() : nullptr;
    if (list) std::erase_if(*list, isHiddenSystemSkill);
  }
  return result;
}

}  // namespace wayfern
