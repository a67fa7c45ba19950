#pragma once
// The first checks every reader makes of a received frame: it parses, it is an object, and its member
// names are the ones its kind allows.
#include <initializer_list>
#include <string_view>

#include "foundation/json/json.hpp"
#include "lifecycle_helper/modes/lifecycle_seam.hpp"

namespace wayfern::lifecycle {

// The frame as a JSON object: "invalidOrFailed" when it does not parse, "schemaInvalid" when it is no object.
Outcome<foundation::Json> parseFrameObject(std::string_view bytes);

bool hasOnlyMembers(const foundation::JsonObject& object, std::initializer_list<std::string_view> names);
bool hasExactlyMembers(const foundation::JsonObject& object, std::initializer_list<std::string_view> names);

// The integer of a member, or nothing when it is absent or no integer.
std::optional<std::int64_t> integerMember(const foundation::Json& object, std::string_view name);

}  // namespace wayfern::lifecycle
