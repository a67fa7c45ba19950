#pragma once
// What the office tools section shows for the office tools handle's phase and whether a run is under
// way: its status area (download bar, stage indicator, failure block, cancelled note or nothing) and its
// one action. The section keeps none of it; it asks again on each change of the phase.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings_window/style/settings_texts.hpp"

namespace wayfern {

struct OfficeToolsInstallationPhase;

// The size of the office tools archive, the one the installation checks.
inline constexpr std::int64_t kOfficeToolsExpectedDownloadBytes = 301'095'356;
// The expected size once, in decimal megabytes, after the received count.
inline constexpr std::string_view kOfficeToolsSizeSuffix = " / 301.1 MB";
inline constexpr std::string_view kOfficeToolsTitle = "Office Tools";
inline constexpr std::string_view kOfficeToolsVersionText = "0.2.1";
inline constexpr std::string_view kOfficeToolsInstallIdentifier = "settingsOfficeToolsInstall";

struct SettingsOfficeToolsStatus {
  enum class Kind {
    none,
    downloadBar,    // determinate: `fraction` of the archive, `valueText` the received count
    indeterminate,  // a stage without a measure
    failure,        // the failure block with `detailText`
    cancelled,
  };
  Kind kind = Kind::none;
  SettingsText label{""};  // of the bar and the indicator
  double fraction = 0;
  std::string valueText;
  std::string detailText;

  friend bool operator==(const SettingsOfficeToolsStatus&, const SettingsOfficeToolsStatus&) = default;
};

enum class SettingsOfficeToolsAction { none, cancel, install, installedLabel };

struct SettingsOfficeToolsContent {
  SettingsOfficeToolsStatus status;
  SettingsOfficeToolsAction action = SettingsOfficeToolsAction::none;
  friend bool operator==(const SettingsOfficeToolsContent&, const SettingsOfficeToolsContent&) = default;
};

// `runActive`: the handle's preparation task is set. Install is offered only once a failed or cancelled
// run has ended, Cancel while the installer prepares.
SettingsOfficeToolsContent settingsOfficeToolsContent(const OfficeToolsInstallationPhase& phase, bool runActive);

// A byte count in decimal units (powers of 1000), as the desktop writes sizes: "0 bytes", "12.3 MB".
std::string settingsDecimalByteCount(std::int64_t bytes);

}  // namespace wayfern
