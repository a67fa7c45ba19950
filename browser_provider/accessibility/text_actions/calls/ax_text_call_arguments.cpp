#include "browser_provider/accessibility/text_actions/calls/ax_text_call_arguments.hpp"

#include <algorithm>
#include <limits>

namespace browser_provider {

const foundation::JsonObject* textCallObject(const foundation::Json& arguments,
                                             std::initializer_list<std::string_view> required,
                                             std::initializer_list<std::string_view> allowed) {
  const foundation::JsonObject* object = arguments.ifObject();
  if (object == nullptr) return nullptr;
  std::size_t requiredSeen = 0;
  for (const auto& member : *object) {
    if (std::ranges::find(required, member.first) != required.end()) {
      ++requiredSeen;
    } else if (std::ranges::find(allowed, member.first) == allowed.end()) {
      return nullptr;
    }
  }
  return requiredSeen == required.size() ? object : nullptr;
}

std::optional<std::int64_t> textCallIndex(const foundation::Json* value) {
  constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
  if (value == nullptr) return std::nullopt;
  if (const auto* number = value->ifInteger(); number != nullptr && *number >= 0) return *number;
  if (const auto* number = value->ifUnsignedInteger(); number != nullptr && *number <= std::uint64_t{kLargest}) {
    return static_cast<std::int64_t>(*number);
  }
  return std::nullopt;
}

}  // namespace browser_provider
