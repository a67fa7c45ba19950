#pragma once
// What the settings window's root takes from the application besides its pages: the agent runtime's
// recovery banner over the pages that show it, and the extension refresh it starts when the skills page
// is shown. Main thread.
#include <memory>

#include "app/settings_window/window/settings_root_view.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class AgentExtensionSettingsHandle;
class AppModel;

// The banner over the model's runtime, whose retry restarts the runtime through the model.
SettingsPageContent makeSettingsRuntimeBanner(const std::shared_ptr<AppModel>& model, WayfernLanguage language);

// One refresh of the extension settings on the main context, cancelled when the returned token goes;
// none without a handle.
std::shared_ptr<void> startSettingsExtensionRefresh(const std::shared_ptr<AgentExtensionSettingsHandle>& handle);

}  // namespace wayfern
