#pragma once
// Hands an address to the application the desktop registered for its scheme (its desktop entry's
// "x-scheme-handler/<scheme>"); answers at once whether that application was started.
#include <string>

namespace wayfern {

bool launchDefaultHandler(const std::string& uri);

}  // namespace wayfern
