#pragma once
// Which pair of modifier keys, pressed twice, summons the application from anywhere.
#include <array>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// Stored and exchanged as the case name.
FOUNDATION_NAMED_ENUM(WayfernGlobalShortcut, doubleOption, doubleCommand, doubleShift);

// Every choice, in the order the settings window offers them.
inline constexpr std::array<WayfernGlobalShortcut, 3> kAllWayfernGlobalShortcuts{
    WayfernGlobalShortcut::doubleOption, WayfernGlobalShortcut::doubleCommand, WayfernGlobalShortcut::doubleShift};

std::string_view rawValue(WayfernGlobalShortcut shortcut);

foundation::Json toJSON(WayfernGlobalShortcut shortcut);
foundation::Decoded<WayfernGlobalShortcut> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<WayfernGlobalShortcut>);

}  // namespace wayfern
