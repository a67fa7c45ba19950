#pragma once
// Whether a process is a browser of the Chromium family, which looks at the accessibility bus once, as it
// starts, and never notices the bus turned on later: such a browser started before the accessibility
// permission stays unreadable until it is started again. Named as its menus and windows name it.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The browser's name ("Chromium", "Google Chrome") when `processID` is one, read from the process's
// command name in /proc; absent for any other process or one that is gone.
std::optional<std::string> accessibilityAtStartBrowserName(std::int32_t processID);

}  // namespace platform
