#pragma once
// The VodiDUD page composed from the application: its model over the application's VodiDUD model service
// (none while the agent runtime runs without the relay) and the maker account access, on the GLib main
// context, in the interface language. Main thread.
#include "app/shell/settings_pages/settings_page_factory.hpp"

namespace wayfern {

SettingsPageContent makeSettingsVodiDUDPageContent(const SettingsPageContext& context);

}  // namespace wayfern
