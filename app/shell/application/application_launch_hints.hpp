#pragma once
// The launch hints as the application composes them for its status item: over the mascot's presentation,
// the companion, the settings and the permission state of the application's composition. A status
// notifier item has no geometry, so the menu-bar bubble never finds an anchor and never shows.
#include <filesystem>
#include <functional>
#include <memory>

#include "app/shell/launch_hints/launch_hints_composition.hpp"

namespace wayfern {

class AppModelUserActions;
class ApplicationComposition;

// Empty hints while the mascot or the companion is not composed.
LaunchHints composeApplicationLaunchHints(ApplicationComposition& composition,
                                          std::weak_ptr<AppModelUserActions> userActions,
                                          std::function<WayfernLanguage()> interfaceLanguage,
                                          const std::filesystem::path& resourcesDirectory);

}  // namespace wayfern
