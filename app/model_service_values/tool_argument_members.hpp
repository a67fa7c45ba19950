#pragma once
// Shared steps of the tool argument decoders: the unsupported member names of an arguments object.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

// The member names outside `allowed`, in ascending scalar order (byte order of UTF-8).
std::vector<std::string> unsupportedMemberNames(const foundation::JsonObject& arguments,
                                                std::initializer_list<std::string_view> allowed);

// ["a", "b"] as a JSON array of strings.
foundation::Json jsonStringArray(const std::vector<std::string>& texts);

}  // namespace wayfern
