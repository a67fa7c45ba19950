#pragma once
// The page's side of `keepKeysBeforePresses` (keys_before_presses.js), carried in the program.
#include <string_view>

namespace wayfern {

std::string_view keysBeforePressesScript();

}  // namespace wayfern
