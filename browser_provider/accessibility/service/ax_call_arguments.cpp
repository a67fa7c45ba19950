#include "browser_provider/accessibility/service/ax_call_arguments.hpp"

#include <algorithm>
#include <limits>

namespace browser_provider {

const foundation::JsonObject* objectWithExactKeys(const foundation::Json& arguments,
                                                  std::initializer_list<std::string_view> keys) {
  return objectWithKeys(arguments, keys, {});
}

const foundation::JsonObject* objectWithKeys(const foundation::Json& arguments,
                                             std::initializer_list<std::string_view> required,
                                             std::initializer_list<std::string_view> optional) {
  const foundation::JsonObject* object = arguments.ifObject();
  if (object == nullptr || object->empty()) return nullptr;
  const bool complete = std::ranges::all_of(required, [&](std::string_view key) { return object->contains(key); });
  const bool within = std::ranges::all_of(*object, [&](const auto& member) {
    return std::ranges::find(required, member.first) != required.end() ||
           std::ranges::find(optional, member.first) != optional.end();
  });
  return complete && within ? object : nullptr;
}

std::optional<std::int64_t> axIndexArgument(const foundation::Json& value) {
  if (const auto* integer = value.ifInteger()) {
    if (*integer < 0) return std::nullopt;
    return *integer;
  }
  if (const auto* unsignedInteger = value.ifUnsignedInteger()) {
    if (*unsignedInteger > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(*unsignedInteger);
  }
  return std::nullopt;
}

BrowserAXScope axScopeOf(const BrowserProgramInvocationContext& invocation, const BrowserPageTarget& target) {
  return {invocation.toolCallContext().browserSessionID.rawValue(), target};
}

}  // namespace browser_provider
