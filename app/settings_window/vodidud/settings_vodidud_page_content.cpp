#include "app/settings_window/vodidud/settings_vodidud_page_content.hpp"

namespace wayfern {

std::string_view vodidudStatusKey(std::string_view phase) {
  if (phase == "connected") return "settings.vodidud.connected";
  if (phase == "connecting") return "settings.vodidud.connecting";
  if (phase == "reconnect") return "settings.vodidud.reconnect";
  return "settings.vodidud.notConnected";
}

std::string_view connectionTelemetryMode(std::string_view phase) {
  if (phase == "connected") return "reauthorize";
  if (phase == "reconnect") return "reconnect";
  return "connect";
}

SettingsVodiDUDPageContent settingsVodiDUDPageContent(const SettingsVodiDUDPageState& state, const SettingsLocale& locale) {
  const VodiDUDServiceSnapshot& snapshot = state.snapshot;
  SettingsVodiDUDPageContent content;
  content.statusKey = vodidudStatusKey(snapshot.phase);
  content.email = snapshot.email;
  content.plan = snapshot.plan;
  if (snapshot.rateLimits) content.usage = vodidudUsageBlocks(*snapshot.rateLimits, locale);
  content.failureRows = vodidudFailureRows(state.failure, snapshot);
  // A connection started elsewhere makes the page busy too, so it can be cancelled here.
  content.isBusy = state.hasOperation || snapshot.phase == "connecting";
  if (content.isBusy) return content;
  content.primaryButtonKey = snapshot.phase == "connected"   ? "settings.vodidud.reauthorize"
                             : snapshot.phase == "reconnect" ? "settings.vodidud.reconnect"
                                                             : "settings.vodidud.connect";
  content.isPrimaryButtonEnabled = state.hasService;
  content.showsDisconnect = snapshot.accountID.has_value() || snapshot.phase == "reconnect";
  return content;
}

}  // namespace wayfern
