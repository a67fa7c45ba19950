#include "app/agent_runtime/model/wayfern_theme.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<WayfernTheme, 3> kThemeTexts{{
    {WayfernTheme::followSystem, "followSystem"},
    {WayfernTheme::light, "light"},
    {WayfernTheme::dark, "dark"},
}};

}  // namespace

std::string_view rawValue(WayfernTheme theme) { return foundation::enumToString(kThemeTexts, theme); }

foundation::Json toJSON(WayfernTheme theme) { return foundation::Json(std::string(rawValue(theme))); }

foundation::Decoded<WayfernTheme> fromJSON(const foundation::Json& json, foundation::JsonTag<WayfernTheme>) {
  return foundation::decodeStringEnum(json, kThemeTexts, "WayfernTheme");
}

}  // namespace wayfern
