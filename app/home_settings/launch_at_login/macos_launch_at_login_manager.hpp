#pragma once
// Launch at login through the desktop's autostart folder: the application is registered by an entry
// <config home>/autostart/<desktop-file id>.desktop, made from the application's installed desktop
// entry with its Exec line naming our executable and its Icon line the package's icon by their absolute
// paths, and written atomically.
// Unregistering removes that entry. The status is read from the entries each time; nothing is kept.
//   0 (not registered)  no entry, or one marked Hidden=true, or one that starts another program
//   1 (enabled)         an entry that starts our executable
//   3 (not found)       our installed desktop entry or our executable cannot be found
// Refusals come as the domain "POSIX" with the error number and its text, naming the file concerned.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/home_settings/launch_at_login/launch_at_login_managing.hpp"
#include "platform/application_locations.hpp"
#include "platform/environment.hpp"

namespace wayfern {

class MacOSLaunchAtLoginManager final : public LaunchAtLoginManaging {
 public:
  static constexpr std::size_t kMaximumDesktopEntryBytes = 64 * 1024;

  struct Places {
    std::string desktopFileID;                           // the application's identity, "ai.corvane.talvo"
    std::filesystem::path autostartDirectory;            // <config home>/autostart
    std::vector<std::filesystem::path> dataDirectories;  // searched in order for applications/<id>.desktop
    std::filesystem::path executable;                    // what the entry starts
    // The package's icon file the entry names by its path (the installed entry's icon name is in no
    // icon theme); empty, or a file that is not there: the installed entry's Icon line stays.
    std::filesystem::path iconFile = {};
  };

  // The XDG places: the config home's autostart folder; the data home, then each absolute entry of
  // XDG_DATA_DIRS (by default /usr/local/share and /usr/share). None without a config home.
  static std::optional<Places> placesOf(const platform::ApplicationLocations& locations,
                                        const platform::Environment& environment, std::string desktopFileID,
                                        std::filesystem::path executable, std::filesystem::path iconFile = {});

  explicit MacOSLaunchAtLoginManager(Places places) : places_(std::move(places)) {}

  std::int64_t status() override;
  std::expected<void, LaunchAtLoginError> setEnabled(bool enabled) override;

  std::filesystem::path autostartEntry() const;

 private:
  std::optional<std::filesystem::path> installedDesktopEntry() const;
  bool executableExists() const;
  std::expected<void, LaunchAtLoginError> registerEntry();
  std::expected<void, LaunchAtLoginError> unregisterEntry();

  Places places_;
};

}  // namespace wayfern
