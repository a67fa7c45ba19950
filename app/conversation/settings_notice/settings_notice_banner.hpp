#pragma once
// What the settings notice banner shows: the settings presentation's failure message, while there is one.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"

namespace wayfern {

struct SettingsNoticeBanner {
  std::string message;
  friend bool operator==(const SettingsNoticeBanner&, const SettingsNoticeBanner&) = default;
};

std::optional<SettingsNoticeBanner> settingsNoticeBanner(const WayfernSettingsPresentationModel& presentation);

// Call on the presentation's executor: hands `deliver` the banner now, then again on that executor each
// time it changes, for as long as the presentation lives.
void followSettingsNotice(const std::shared_ptr<WayfernSettingsPresentationModel>& presentation,
                          std::function<void(std::optional<SettingsNoticeBanner>)> deliver);

}  // namespace wayfern
