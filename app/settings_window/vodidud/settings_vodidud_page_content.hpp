#pragma once
// What the VodiDUD settings page shows for its state: the status, the account rows, the usage blocks,
// the failure rows and the action row. The page keeps no state machine of its own: all of it follows
// from the newest snapshot, the operation the page runs and the failure it keeps. Pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_window/vodidud/vodidud_connection_failure_presentation.hpp"
#include "app/settings_window/vodidud/vodidud_usage_presentation.hpp"
#include "app/shared_values/account/vodidud_service_snapshot.hpp"

namespace wayfern {

struct SettingsVodiDUDPageState {
  VodiDUDServiceSnapshot snapshot;
  bool hasOperation = false;
  std::optional<std::string> failure;
  bool hasService = false;
};

struct SettingsVodiDUDPageContent {
  // Text keys.
  std::string_view statusKey;
  std::optional<std::string> email;
  std::optional<std::string> plan;
  std::vector<VodiDUDUsageBlockPresentation> usage;
  VodiDUDFailureRows failureRows;
  // Busy: a progress indicator and Cancel in place of the other buttons.
  bool isBusy = false;
  std::string_view primaryButtonKey;
  bool isPrimaryButtonEnabled = false;
  bool showsDisconnect = false;
  friend bool operator==(const SettingsVodiDUDPageContent&, const SettingsVodiDUDPageContent&) = default;
};

// "settings.vodidud.connected", "...connecting", "...reconnect", else "...notConnected".
std::string_view vodidudStatusKey(std::string_view phase);
// The "mode" analytics carries for a click: "reauthorize", "reconnect" or "connect".
std::string_view connectionTelemetryMode(std::string_view phase);

SettingsVodiDUDPageContent settingsVodiDUDPageContent(const SettingsVodiDUDPageState& state, const SettingsLocale& locale);

}  // namespace wayfern
