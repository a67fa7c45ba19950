#include "app/account/tool_records/tool_argument_members.hpp"

#include <algorithm>

namespace wayfern {

std::vector<std::string> unsupportedMemberNames(const VadedJSONObject& arguments,
                                                std::initializer_list<std::string_view> allowed) {
  std::vector<std::string> names;
  // The object's members are already in byte order, which is scalar order for UTF-8.
  for (const auto& [name, value] : arguments) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) names.push_back(name);
  }
  return names;
}

VadedJSONValue jsonStringArray(const std::vector<std::string>& texts) {
  VadedJSONArray array;
  for (const auto& text : texts) array.emplace_back(text);
  return VadedJSONValue(std::move(array));
}

}  // namespace wayfern
