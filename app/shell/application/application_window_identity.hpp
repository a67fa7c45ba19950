#pragma once
// How the desktop tells our windows apart from other programs': the window class names the application
// by its desktop entry's identifier (not the program's file name), every window carries the brand icon,
// so that a taskbar shows "Corvane Talvo" with its icon, and assistive technology reads the application
// by that display name.
#include <filesystem>

namespace wayfern {

// Before the display opens: the program's name, its display name.
void nameProgramForTheDesktop();
// Once the display is open, before the first window: the window class of every window made from now on
// and the icon from the package's icons folder.
void giveWindowsTheApplicationIdentity(const std::filesystem::path& iconsDirectory);

}  // namespace wayfern
