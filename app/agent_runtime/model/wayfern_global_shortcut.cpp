#include "app/agent_runtime/model/wayfern_global_shortcut.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<WayfernGlobalShortcut, 3> kTexts{{
    {WayfernGlobalShortcut::doubleOption, "doubleOption"},
    {WayfernGlobalShortcut::doubleCommand, "doubleCommand"},
    {WayfernGlobalShortcut::doubleShift, "doubleShift"},
}};

}  // namespace

std::string_view rawValue(WayfernGlobalShortcut shortcut) { return foundation::enumToString(kTexts, shortcut); }

foundation::Json toJSON(WayfernGlobalShortcut shortcut) { return foundation::Json(std::string(rawValue(shortcut))); }

foundation::Decoded<WayfernGlobalShortcut> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<WayfernGlobalShortcut>) {
  return foundation::decodeStringEnum(json, kTexts, "WayfernGlobalShortcut");
}

}  // namespace wayfern
