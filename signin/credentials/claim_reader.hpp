#pragma once
// Typed reads of JSON members with the failure texts of the credential records: a wrong type names what
// was found and what was expected; null counts as absent for optional members.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace vaded_login {

// The members a record lists at one place of its JSON: the names of the members that hold the object
// (outermost first; none at the top level) and the names the record reads there.
struct ListedMembers {
  std::vector<std::string_view> enclosing;
  std::vector<std::string_view> names;
};

// One JSON value of a record: a listed member given twice fails with "duplicate field `name`"; a member
// the record does not list is ignored, so it may repeat (the last one counts).
std::expected<foundation::Json, std::string> read_record_json(std::string_view text,
                                                              std::span<const ListedMembers> listed,
                                                              std::size_t maximum_depth);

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
