#include "app/shared_values/wayfern_theme.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {

std::string_view rawValue(WayfernTheme theme) { return foundation::caseName(theme); }

foundation::Json toJSON(WayfernTheme theme) { return foundation::Json(std::string(rawValue(theme))); }

foundation::Decoded<WayfernTheme> fromJSON(const foundation::Json& json, foundation::JsonTag<WayfernTheme>) {
  return foundation::decodeStringEnum<WayfernTheme>(json, "WayfernTheme");
}

}  // namespace wayfern
