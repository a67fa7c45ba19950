#pragma once
// Opens a URI with the desktop's default application for it, without waiting; a launch that fails is
// written to the system log as "<what> cannot be opened: <reason>". Main thread.
#include <string>

namespace wayfern {

void launchSettingsURI(const std::string& uri, std::string what);

}  // namespace wayfern
