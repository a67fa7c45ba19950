#include "app/shared_values/wayfern_global_shortcut.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {

std::string_view rawValue(WayfernGlobalShortcut shortcut) { return foundation::caseName(shortcut); }

foundation::Json toJSON(WayfernGlobalShortcut shortcut) { return foundation::Json(std::string(rawValue(shortcut))); }

foundation::Decoded<WayfernGlobalShortcut> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<WayfernGlobalShortcut>) {
  return foundation::decodeStringEnum<WayfernGlobalShortcut>(json, "WayfernGlobalShortcut");
}

}  // namespace wayfern
