#pragma once
// Typed reads of JSON members with the failure texts of the credential records: a wrong type names what
// was found and what was expected; null counts as absent for optional members.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace vaded_login {

// "invalid type: integer `5`, expected a string" and the like.
std::string invalid_type_text(const foundation::Json& found, std::string_view expected);

// The member as text; nothing when absent or null; a failure text for any other kind.
std::expected<std::optional<std::string>, std::string> optional_string_member(const foundation::JsonObject& object,
                                                                              std::string_view key);
// The member as text; "missing field `key`" when absent, a type failure otherwise (null included).
std::expected<std::string, std::string> required_string_member(const foundation::JsonObject& object,
                                                               std::string_view key);
std::expected<bool, std::string> required_bool_member(const foundation::JsonObject& object, std::string_view key);
// The member as an object; nothing when absent or null.
std::expected<const foundation::JsonObject*, std::string> optional_object_member(const foundation::JsonObject& object,
                                                                                std::string_view key);

}  // namespace vaded_login
