#pragma once
// How the desktop tells our windows apart from other programs': the window class names the application
// by its desktop entry's identifier (not the program's file name), and every window carries the brand icon,
// so that a taskbar shows "Corvane Talvo" with its icon.
#include <filesystem>

namespace wayfern {

// Before the display opens: the program name the window class is made of.
void nameProgramForTheDesktop();
// Once the display is open, before the first window: the window class and the icon from the package's
// icons folder.
void giveWindowsTheApplicationIdentity(const std::filesystem::path& iconsDirectory);

}  // namespace wayfern
