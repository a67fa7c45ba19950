#include "app/settings_window/office_tools/settings_office_tools_content.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/office_tools/handle/office_tools_installation_phase.hpp"

namespace wayfern {
namespace {

using OfficePhase = OfficeToolsInstallationPhase;
using OfficeStage = MacOSOfficeToolsProgress::Case;
using StatusKind = SettingsOfficeToolsStatus::Kind;
using OfficeAction = SettingsOfficeToolsAction;

OfficePhase preparingIn(OfficeStage stage) { return OfficePhase::preparing(MacOSOfficeToolsProgress::of(stage)); }
OfficePhase downloadingFrom(std::int64_t received) {
  return OfficePhase::preparing(MacOSOfficeToolsProgress::downloading(received));
}

TEST(SettingsOfficeToolsContentTest, EachPhaseShowsItsStatusAndAction) {
  const auto failure = OfficeToolsInstallationFailure::fromError(MacOSOfficeToolsFailure::httpStatus(404));
  struct Case {
    const char* name;
    OfficePhase phase;
    bool runActive;
    StatusKind kind;
    std::string_view label;
    OfficeAction action;
  };
  const Case cases[] = {
      {"before any run", OfficePhase{}, false, StatusKind::none, "", OfficeAction::none},
      {"download begun", downloadingFrom(0), true, StatusKind::downloadBar, "settings.extensions.office.downloading",
       OfficeAction::cancel},
      {"resuming", preparingIn(OfficeStage::resumingDownload), true, StatusKind::indeterminate,
       "settings.extensions.office.downloading", OfficeAction::cancel},
      {"another installer", preparingIn(OfficeStage::waitingForInstaller), true, StatusKind::indeterminate,
       "settings.extensions.office.waitingForInstaller", OfficeAction::cancel},
      {"offline", preparingIn(OfficeStage::waitingForNetwork), true, StatusKind::indeterminate,
       "settings.extensions.office.waitingForNetwork", OfficeAction::cancel},
      {"verifying", preparingIn(OfficeStage::verifying), true, StatusKind::indeterminate,
       "settings.extensions.office.verifying", OfficeAction::cancel},
      {"extracting", preparingIn(OfficeStage::extracting), true, StatusKind::indeterminate,
       "settings.extensions.office.extracting", OfficeAction::cancel},
      {"signatures", preparingIn(OfficeStage::checkingSignatures), true, StatusKind::indeterminate,
       "settings.extensions.office.signatures", OfficeAction::cancel},
      // The installer's last stage and the registration read alike; only the first can be cancelled.
      {"plugin prepared", preparingIn(OfficeStage::preparingPlugin), true, StatusKind::indeterminate,
       "settings.extensions.office.registering", OfficeAction::cancel},
      {"registering", OfficePhase::of(OfficePhase::Case::registering), true, StatusKind::indeterminate,
       "settings.extensions.office.registering", OfficeAction::none},
      // A final phase published while its run has not yet ended offers nothing to start.
      {"failed, run ending", OfficePhase::failed(failure), true, StatusKind::failure,
       "settings.extensions.plugins.installFailed", OfficeAction::none},
      {"failed", OfficePhase::failed(failure), false, StatusKind::failure, "settings.extensions.plugins.installFailed",
       OfficeAction::install},
      {"cancelled, run ending", OfficePhase::of(OfficePhase::Case::cancelled), true, StatusKind::cancelled,
       "settings.extensions.mcp.cancelled", OfficeAction::none},
      {"cancelled", OfficePhase::of(OfficePhase::Case::cancelled), false, StatusKind::cancelled,
       "settings.extensions.mcp.cancelled", OfficeAction::install},
      {"installed", OfficePhase::of(OfficePhase::Case::installed), false, StatusKind::none, "",
       OfficeAction::installedLabel},
      {"installed, another run", OfficePhase::of(OfficePhase::Case::installed), true, StatusKind::none, "",
       OfficeAction::none},
  };
  for (const auto& c : cases) {
    const auto content = settingsOfficeToolsContent(c.phase, c.runActive);
    EXPECT_EQ(content.status.kind, c.kind) << c.name;
    EXPECT_EQ(content.status.label.key, c.label) << c.name;
    EXPECT_EQ(content.action, c.action) << c.name;
  }
}

TEST(SettingsOfficeToolsContentTest, TheFailureBlockShowsTheDiagnosticTextUnchanged) {
  const auto failure = OfficeToolsInstallationFailure::fromError(std::string("disk full: /tmp/x"));
  const auto content = settingsOfficeToolsContent(OfficePhase::failed(failure), false);
  EXPECT_EQ(content.status.detailText, failure.detailText());
  EXPECT_NE(content.status.detailText.find("disk full: /tmp/x"), std::string::npos);
}

TEST(SettingsOfficeToolsContentTest, TheDownloadBarIsTheShareOfTheArchiveCappedAtFullWithTheRealCount) {
  struct Case {
    std::int64_t received;
    double fraction;
    std::string valueText;
  };
  const Case cases[] = {
      {0, 0.0, "0 bytes / 301.1 MB"},
      {1, 1.0 / 301'095'356, "1 byte / 301.1 MB"},
      {12'345'678, 12'345'678.0 / 301'095'356, "12.3\u00a0MB / 301.1 MB"},
      {kOfficeToolsExpectedDownloadBytes, 1.0, "301.1\u00a0MB / 301.1 MB"},
      // More than the expected size: a full bar, still the real count.
      {450'000'000, 1.0, "450.0\u00a0MB / 301.1 MB"},
  };
  for (const auto& c : cases) {
    const auto status = settingsOfficeToolsContent(downloadingFrom(c.received), true).status;
    EXPECT_DOUBLE_EQ(status.fraction, c.fraction) << c.received;
    EXPECT_EQ(status.valueText, c.valueText) << c.received;
  }
}

TEST(SettingsOfficeToolsContentTest, ByteCountsAreDecimal) {
  EXPECT_EQ(settingsDecimalByteCount(999), "999 bytes");
  EXPECT_EQ(settingsDecimalByteCount(1'000), "1.0\u00a0kB");
  EXPECT_EQ(settingsDecimalByteCount(1'500'000'000), "1.5\u00a0GB");
}

}  // namespace
}  // namespace wayfern
