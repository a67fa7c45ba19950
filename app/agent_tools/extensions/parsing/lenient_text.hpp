#pragma once
// A descriptive optional text of an answer: taken as it stands (also when empty) when it is a JSON text;
// absent, null or of another type, it is none.
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

inline std::optional<std::string> lenientText(const VadedJSONObject& object, std::string_view key) {
  if (const auto* text = foundation::findString(object, key)) return *text;
  return std::nullopt;
}

}  // namespace wayfern
