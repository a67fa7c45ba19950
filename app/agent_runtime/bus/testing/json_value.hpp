#pragma once
// A JSON value written as text in a test.
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

inline VadedJSONValue jsonValue(std::string_view text) { return foundation::readJson(text).value(); }

}  // namespace wayfern::testing
