#pragma once
// "Open Login Items" on this desktop: the folder of the desktop's autostart entries, where the login
// item lives, opened in the default file manager (made first, so there is always something to open).
// A launch that fails is written to the system log with its reason. Main thread.
#include <filesystem>

namespace wayfern {

void openSettingsLoginItems(const std::filesystem::path& autostartDirectory);

}  // namespace wayfern
