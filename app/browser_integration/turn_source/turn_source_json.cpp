#include "app/browser_integration/turn_source/turn_source_json.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern {

std::optional<std::string> turnSourceJsonText(const foundation::Json& value) {
  auto text = foundation::writeJson(value, {.escapeSlash = true});
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<std::size_t> turnSourceJsonBytes(const foundation::Json& value) {
  const auto text = turnSourceJsonText(value);
  if (!text) return std::nullopt;
  return text->size();
}

}  // namespace wayfern
