#include "app/model_service_values/tool_argument_members.hpp"

#include <algorithm>

namespace wayfern {

std::vector<std::string> unsupportedMemberNames(const foundation::JsonObject& arguments,
                                                std::initializer_list<std::string_view> allowed) {
  std::vector<std::string> names;
  // The object's members are already in byte order, which is scalar order for UTF-8.
  for (const auto& [name, value] : arguments) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) names.push_back(name);
  }
  return names;
}

foundation::Json jsonStringArray(const std::vector<std::string>& texts) {
  foundation::JsonArray array;
  for (const auto& text : texts) array.emplace_back(text);
  return foundation::Json(std::move(array));
}

}  // namespace wayfern
