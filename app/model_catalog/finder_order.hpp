#pragma once
// The ordering a file browser shows names in: case-insensitive, accents significant, runs of digits
// compared by their numeric value ("Model 9" before "model 10"), under the process's locale.
#include <string_view>

namespace wayfern {

// True when `a` sorts strictly before `b`.
bool finderOrderedBefore(std::string_view a, std::string_view b);

}  // namespace wayfern
