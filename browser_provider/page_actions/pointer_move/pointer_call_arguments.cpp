#include "browser_provider/page_actions/pointer_move/pointer_call_arguments.hpp"

#include <algorithm>

#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {

bool hasArgumentKeys(const foundation::JsonObject& arguments, std::initializer_list<std::string_view> required,
                     std::initializer_list<std::string_view> optional) {
  const auto present = [&](std::string_view key) { return arguments.contains(key); };
  const auto known = [&](const auto& member) {
    return std::ranges::find(required, member.first) != required.end() ||
           std::ranges::find(optional, member.first) != optional.end();
  };
  return std::ranges::all_of(required, present) && std::ranges::all_of(arguments, known);
}

std::optional<BrowserPageScrollPoint> finitePoint(const foundation::Json* x, const foundation::Json* y) {
  const auto horizontal = finiteJSONNumber(x);
  const auto vertical = finiteJSONNumber(y);
  if (!horizontal || !vertical) return std::nullopt;
  return BrowserPageScrollPoint{*horizontal, *vertical};
}

}  // namespace browser_provider
