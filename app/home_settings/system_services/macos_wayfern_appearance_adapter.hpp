#pragma once
// Applies the chosen theme to the whole application through GTK's dark-variant preference
// (gtk-application-prefer-dark-theme): dark and light set it; followSystem follows the desktop's colour
// scheme, read from the desktop portal's appearance settings ("color-scheme": 1 prefers dark, 2 light)
// and followed through its change signal; where no portal answers, from the desktop's own setting
// (org.gnome.desktop.interface color-scheme) when its schema is installed, else GTK's own default
// applies. One shared instance, created at launch.
#include <memory>

#include "app/home_settings/settings_presentation/wayfern_appearance_applying.hpp"

namespace wayfern {

class MacOSWayfernAppearanceAdapter final : public WayfernAppearanceApplying {
 public:
  static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
  static constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
  static constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
  static constexpr const char* kColorSchemeKey = "color-scheme";

  MacOSWayfernAppearanceAdapter();
  ~MacOSWayfernAppearanceAdapter() override;

  // Any thread: the change is made on the GLib main context.
  void applyTheme(WayfernTheme theme) override;

  class Follower;

 private:
  std::shared_ptr<Follower> follower_;
};

}  // namespace wayfern
