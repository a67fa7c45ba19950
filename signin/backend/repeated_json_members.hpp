#pragma once
// The member names that an object of a JSON text gives more than once. The tree the JSON reader builds
// keeps one member per name, so only the text still tells a repeated member apart; a record reader
// needs that to refuse a repeat of one of its own keys while it ignores repeats of keys it skips.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaded_backend_client {

struct RepeatedJsonMember {
  // The member names that lead from the top value to the object; an empty step is an array element.
  std::vector<std::optional<std::string>> path;
  std::string name;  // unescaped
};

// In document order of the repeats. `text` must be JSON that the reader accepted.
std::vector<RepeatedJsonMember> repeated_json_members(std::string_view text);

}  // namespace vaded_backend_client
