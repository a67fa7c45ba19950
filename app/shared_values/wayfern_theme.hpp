#pragma once
// The appearance the user chose for the application's windows.
#include <array>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// Stored as the case name.
FOUNDATION_NAMED_ENUM(WayfernTheme, followSystem, light, dark);

inline constexpr std::array<WayfernTheme, 3> kAllWayfernThemes{WayfernTheme::followSystem, WayfernTheme::light,
                                                               WayfernTheme::dark};

std::string_view rawValue(WayfernTheme theme);

foundation::Json toJSON(WayfernTheme theme);
foundation::Decoded<WayfernTheme> fromJSON(const foundation::Json& json, foundation::JsonTag<WayfernTheme>);

}  // namespace wayfern
