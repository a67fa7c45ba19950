#pragma once
// The member names that an object of a JSON text gives more than once. The tree `readJson` builds keeps
// one member per name, so only the text still tells a repeated member apart; a record reader needs that
// to refuse a repeat of one of its own keys while it skips repeats of keys it does not read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

struct RepeatedJsonMember {
  // The member names that lead from the top value to the object; an empty step is an array element.
  std::vector<std::optional<std::string>> path;
  std::string name;  // unescaped
};

// In document order of the repeats. `text` must be JSON that `readJson` accepted.
std::vector<RepeatedJsonMember> repeatedMembers(std::string_view text);

}  // namespace foundation
