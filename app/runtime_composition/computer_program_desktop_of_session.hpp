#pragma once
// The desktop that the application's desktop programs work on: the X display and the session bus that
// the application's own environment names (DISPLAY, DBUS_SESSION_BUS_ADDRESS), its window and workspace
// handlers on the main context, launches from the XDG application directories, its captures in
// "Computer" of the private temporary root. None when either is not set: the application runs outside
// an X session.
#include <optional>

#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"
#include "platform/environment.hpp"

namespace wayfern {

std::optional<ComputerProgramDesktopOptions> computerProgramDesktopOfSession(const platform::Environment& environment);

}  // namespace wayfern
