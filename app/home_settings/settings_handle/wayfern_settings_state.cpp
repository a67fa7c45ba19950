#include "app/home_settings/settings_handle/wayfern_settings_state.hpp"

namespace wayfern {

WayfernSettingsState WayfernSettingsState::ready(WayfernSettingsSnapshot snapshot) {
  return {Case::ready, std::move(snapshot), std::nullopt};
}

WayfernSettingsState WayfernSettingsState::failed(std::optional<WayfernSettingsSnapshot> activeSnapshot,
                                                  SettingsStoreFailure failure) {
  return {Case::failed, std::move(activeSnapshot), std::move(failure)};
}

WayfernSettingsState WayfernSettingsState::idle() { return {Case::idle, std::nullopt, std::nullopt}; }

}  // namespace wayfern
