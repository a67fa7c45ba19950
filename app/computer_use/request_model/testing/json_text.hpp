#pragma once
// JSON texts in and out of the computer-use tests: arguments as the model writes them, renderings as
// the canonical writer gives them (keys sorted).
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

inline foundation::Json json(std::string_view text) {
  auto value = foundation::readJson(text);
  if (!value) throw std::invalid_argument("test JSON does not parse: " + std::string(text));
  return std::move(*value);
}

inline std::string text(const foundation::Json& value) {
  auto written = foundation::writeJson(value);
  return written ? *written : std::string("<not writable>");
}

}  // namespace wayfern::testing
