#include "lifecycle_helper/modes/frame_members.hpp"

#include <algorithm>

#include "foundation/json/json_text.hpp"

namespace wayfern::lifecycle {

Outcome<foundation::Json> parseFrameObject(std::string_view bytes) {
  auto value = foundation::readJson(bytes, {.allowScalarTopLevel = false});
  if (!value) return fail("invalidOrFailed");
  if (value->ifObject() == nullptr) return fail("schemaInvalid");
  return std::move(*value);
}

bool hasOnlyMembers(const foundation::JsonObject& object, std::initializer_list<std::string_view> names) {
  return std::ranges::all_of(object,
                             [&](const auto& member) { return std::ranges::find(names, member.first) != names.end(); });
}

bool hasExactlyMembers(const foundation::JsonObject& object, std::initializer_list<std::string_view> names) {
  return object.size() == names.size() && hasOnlyMembers(object, names);
}

std::optional<std::int64_t> integerMember(const foundation::Json& object, std::string_view name) {
  const foundation::Json* member = object.find(name);
  if (member == nullptr || member->ifInteger() == nullptr) return std::nullopt;
  return *member->ifInteger();
}

}  // namespace wayfern::lifecycle
