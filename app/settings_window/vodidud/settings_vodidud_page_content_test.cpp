#include "app/settings_window/vodidud/settings_vodidud_page_content.hpp"

#include <gtest/gtest.h>


namespace wayfern {
namespace {

VodiDUDServiceSnapshot vodidudSnapshotIn(std::string phase, std::optional<std::string> accountID = std::nullopt) {
  VodiDUDServiceSnapshot snapshot;
  snapshot.phase = std::move(phase);
  snapshot.accountID = std::move(accountID);
  return snapshot;
}

TEST(SettingsVodiDUDPageContentTest, TheStateDecidesStatusAndActions) {
  const struct {
    const char* name;
    SettingsVodiDUDPageState state;
    const char* status;
    bool busy;
    const char* primary;
    bool enabled;
    bool disconnect;
  } cases[] = {
      {"no service", {vodidudSnapshotIn("notConnected"), false, "runtimeUnavailable", false},
       "settings.vodidud.notConnected", false, "settings.vodidud.connect", false, false},
      {"not connected", {vodidudSnapshotIn("notConnected"), false, std::nullopt, true},
       "settings.vodidud.notConnected", false, "settings.vodidud.connect", true, false},
      {"an unknown phase counts as not connected", {vodidudSnapshotIn("mystery", "acc-1"), false, std::nullopt, true},
       "settings.vodidud.notConnected", false, "settings.vodidud.connect", true, true},
      {"connected", {vodidudSnapshotIn("connected", "acc-1"), false, std::nullopt, true},
       "settings.vodidud.connected", false, "settings.vodidud.reauthorize", true, true},
      {"connected without an account id", {vodidudSnapshotIn("connected"), false, std::nullopt, true},
       "settings.vodidud.connected", false, "settings.vodidud.reauthorize", true, false},
      {"reconnect without an account id", {vodidudSnapshotIn("reconnect"), false, std::nullopt, true},
       "settings.vodidud.reconnect", false, "settings.vodidud.reconnect", true, true},
      {"an operation of the page", {vodidudSnapshotIn("connected", "acc-1"), true, std::nullopt, true},
       "settings.vodidud.connected", true, "", false, false},
      {"a connection started elsewhere", {vodidudSnapshotIn("connecting"), false, std::nullopt, true},
       "settings.vodidud.connecting", true, "", false, false},
  };
  for (const auto& [name, state, status, busy, primary, enabled, disconnect] : cases) {
    const auto content = settingsVodiDUDPageContent(state, {});
    EXPECT_EQ(content.statusKey, status) << name;
    EXPECT_EQ(content.isBusy, busy) << name;
    EXPECT_EQ(content.primaryButtonKey, primary) << name;
    EXPECT_EQ(content.isPrimaryButtonEnabled, enabled) << name;
    EXPECT_EQ(content.showsDisconnect, disconnect) << name;
  }
}

TEST(SettingsVodiDUDPageContentTest, TheClickTakesItsModeFromThePhase) {
  EXPECT_EQ(connectionTelemetryMode("connected"), "reauthorize");
  EXPECT_EQ(connectionTelemetryMode("reconnect"), "reconnect");
  EXPECT_EQ(connectionTelemetryMode("connecting"), "connect");
  EXPECT_EQ(connectionTelemetryMode("notConnected"), "connect");
}

TEST(SettingsVodiDUDPageContentTest, AccountRowsUsageAndFailuresComeFromTheSnapshot) {
  SettingsVodiDUDPageState state{vodidudSnapshotIn("connected", "acc-1"), false, std::nullopt, true};
  state.snapshot.email = "person@example.test";
  state.snapshot.plan = "plus";
  state.snapshot.failureCode = "refreshFailed";
  state.snapshot.rateLimits = std::vector<VodiDUDRateLimit>{{"vaded", "Weekly", VodiDUDRateLimit::Window{57.6, 300, std::nullopt}, std::nullopt}};
  const auto content = settingsVodiDUDPageContent(state, {"en_US", "UTC"});
  EXPECT_EQ(content.email, "person@example.test");
  EXPECT_EQ(content.plan, "plus");
  ASSERT_EQ(content.usage.size(), 1U);
  EXPECT_EQ(content.usage[0].name, "Weekly");
  EXPECT_EQ(content.usage[0].primary->remainingText, "42%");
  EXPECT_EQ(content.failureRows.shownFailureCode, "refreshFailed");
}

}  // namespace
}  // namespace wayfern
