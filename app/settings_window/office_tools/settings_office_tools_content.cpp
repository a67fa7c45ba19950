#include "app/settings_window/office_tools/settings_office_tools_content.hpp"

#include <glib.h>

#include <algorithm>

#include "app/agent_tools/office_tools/handle/office_tools_installation_phase.hpp"

namespace wayfern {

namespace {

using OfficePhase = OfficeToolsInstallationPhase::Case;
using OfficeStage = MacOSOfficeToolsProgress::Case;
using StatusKind = SettingsOfficeToolsStatus::Kind;

SettingsOfficeToolsStatus statusWith(StatusKind kind, SettingsText label) {
  SettingsOfficeToolsStatus status;
  status.kind = kind;
  status.label = label;
  return status;
}

SettingsOfficeToolsStatus indeterminate(SettingsText label) { return statusWith(StatusKind::indeterminate, label); }

SettingsOfficeToolsStatus preparingStatus(const MacOSOfficeToolsProgress& progress) {
  switch (progress.kind) {
    case OfficeStage::downloading: {
      const double fraction = std::min(
          1.0, static_cast<double>(progress.received) / static_cast<double>(kOfficeToolsExpectedDownloadBytes));
      auto status = statusWith(StatusKind::downloadBar, kSettingsExtensionsOfficeDownloading);
      status.fraction = std::max(0.0, fraction);
      status.valueText = settingsDecimalByteCount(progress.received) + std::string(kOfficeToolsSizeSuffix);
      return status;
    }
    case OfficeStage::resumingDownload:
      return indeterminate(kSettingsExtensionsOfficeDownloading);
    case OfficeStage::waitingForInstaller:
      return indeterminate(kSettingsExtensionsOfficeWaitingForInstaller);
    case OfficeStage::waitingForNetwork:
      return indeterminate(kSettingsExtensionsOfficeWaitingForNetwork);
    case OfficeStage::verifying:
      return indeterminate(kSettingsExtensionsOfficeVerifying);
    case OfficeStage::extracting:
      return indeterminate(kSettingsExtensionsOfficeExtracting);
    case OfficeStage::checkingSignatures:
      return indeterminate(kSettingsExtensionsOfficeSignatures);
    case OfficeStage::preparingPlugin:
      return indeterminate(kSettingsExtensionsOfficeRegistering);
  }
  return {};
}

SettingsOfficeToolsStatus statusOf(const OfficeToolsInstallationPhase& phase) {
  switch (phase.kind) {
    case OfficePhase::preparing:
      return preparingStatus(phase.progress);
    case OfficePhase::registering:
      return indeterminate(kSettingsExtensionsOfficeRegistering);
    case OfficePhase::failed: {
      auto status = statusWith(StatusKind::failure, kSettingsExtensionsPluginsInstallFailed);
      if (phase.failure) status.detailText = phase.failure->detailText();
      return status;
    }
    case OfficePhase::cancelled:
      return statusWith(StatusKind::cancelled, kSettingsExtensionsMcpCancelled);
    case OfficePhase::available:
    case OfficePhase::installed:
      return {};
  }
  return {};
}

SettingsOfficeToolsAction actionOf(OfficePhase phase, bool runActive) {
  if (phase == OfficePhase::preparing) return SettingsOfficeToolsAction::cancel;
  if (runActive) return SettingsOfficeToolsAction::none;
  if (phase == OfficePhase::failed || phase == OfficePhase::cancelled) return SettingsOfficeToolsAction::install;
  if (phase == OfficePhase::installed) return SettingsOfficeToolsAction::installedLabel;
  return SettingsOfficeToolsAction::none;
}

}  // namespace

SettingsOfficeToolsContent settingsOfficeToolsContent(const OfficeToolsInstallationPhase& phase, bool runActive) {
  return {.status = statusOf(phase), .action = actionOf(phase.kind, runActive)};
}

std::string settingsDecimalByteCount(std::int64_t bytes) {
  char* text = g_format_size(static_cast<guint64>(std::max<std::int64_t>(bytes, 0)));
  std::string formatted(text);
  g_free(text);
  return formatted;
}

}  // namespace wayfern
