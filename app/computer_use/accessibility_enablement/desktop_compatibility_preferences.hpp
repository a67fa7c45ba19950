#pragma once
// DesktopCompatibilityPreferences: the screen-reader compatibility key on this desktop's settings.
//
// The key stands for the setting toolkits consult to switch their accessibility on,
// org.gnome.desktop.interface toolkit-accessibility (the accessibility bus's IsEnabled). It reads true
// also while org.gnome.desktop.a11y.applications screen-reader-enabled is on, since a running screen
// reader already has the toolkits expose themselves; that setting is never written, as it starts a
// screen reader. Without the interface schema the domain does not open. The announcement is nothing
// here: a changed setting announces itself to the programs watching it.
//
// While the key is asserted, a restore record keeps the value to put back, so that the next start puts
// it back after a run that ended without doing so; without a record the key is not written.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/computer_use/accessibility_enablement/compatibility_preferences.hpp"
#include "platform/desktop/gsettings/desktop_settings.hpp"

namespace wayfern {

inline constexpr std::string_view kToolkitAccessibilitySchema = "org.gnome.desktop.interface";
inline constexpr std::string_view kToolkitAccessibilityKey = "toolkit-accessibility";
inline constexpr std::string_view kScreenReaderSchema = "org.gnome.desktop.a11y.applications";
inline constexpr std::string_view kScreenReaderKey = "screen-reader-enabled";
// In the application's data folder.
inline constexpr std::string_view kToolkitAccessibilityRestoreRecordName = "toolkit-accessibility-to-restore";

class DesktopCompatibilityPreferences final : public CompatibilityPreferences {
 public:
  // The desktop's own settings. Both constructors put back what a restore record left by an earlier
  // run holds.
  DesktopCompatibilityPreferences();
  // Settings of their own (see platform::DesktopSettings), with the restore record at `restoreRecord`.
  DesktopCompatibilityPreferences(const std::filesystem::path& schemaDirectory, const std::filesystem::path& keyFile,
                                  std::filesystem::path restoreRecord);

  std::shared_ptr<CompatibilityPreferenceDomain> open(std::string_view domain) override;
  void postNotification(std::string_view) override {}

 private:
  DesktopCompatibilityPreferences(std::unique_ptr<platform::DesktopSettings> settings,
                                  std::optional<std::filesystem::path> restoreRecord);
  void putBackAfterAnEarlierRun();

  std::unique_ptr<platform::DesktopSettings> settings_;
  // Nothing when the application has no data folder.
  std::optional<std::filesystem::path> restoreRecord_;
};

}  // namespace wayfern
