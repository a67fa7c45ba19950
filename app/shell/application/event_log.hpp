#pragma once
// One line on standard error per notable event of the application's life, with the milliseconds since
// the program started, so a launch or shut-down can be timed from outside.
#include <string_view>

namespace wayfern {

void markProgramStart();
void logApplicationEvent(std::string_view event);

}  // namespace wayfern
