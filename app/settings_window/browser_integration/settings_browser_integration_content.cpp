#include "app/settings_window/browser_integration/settings_browser_integration_content.hpp"

#include <algorithm>
#include <set>

namespace wayfern {

namespace {

using Snapshot = CorvaneZurireviBrowserIntegrationSnapshot;
using ManifestStatus = CorvaneZurireviBrowserManifestStatus;
using Row = SettingsBrowserDiagnosticRow;
using Distribution = CorvaneZurireviChromeDistribution;

const CorvaneZurireviExpectedExtensionEvidence* expectedExtension(const std::optional<Snapshot>& snapshot) {
  if (!snapshot) return nullptr;
  const auto* expected = std::get_if<CorvaneZurireviExtensionStatus::Expected>(&snapshot->extensionStatus.value);
  return expected ? &expected->value : nullptr;
}

const CorvaneZurireviNativeHostVerificationEvidence* verifiedHost(const std::optional<Snapshot>& snapshot) {
  if (!snapshot) return nullptr;
  const auto* verified = std::get_if<CorvaneZurireviNativeHostStatus::Verified>(&snapshot->nativeHostStatus.value);
  return verified ? &verified->value : nullptr;
}

SettingsText verifiedOrUnavailable(bool verified) {
  return verified ? kSettingsExtensionsBrowserVerified : kSettingsExtensionsBrowserUnavailable;
}

std::vector<Row> expectedExtensionRows(const std::optional<Snapshot>& snapshot) {
  const auto* expected = expectedExtension(snapshot);
  SettingsText catalog = kSettingsExtensionsBrowserUnavailable;
  if (expected) {
    catalog = expected->catalogIdentity == CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction
                  ? kSettingsExtensionsBrowserExtensionStore
                  : kSettingsExtensionsBrowserExtensionDevelopment;
  }
  std::vector<Row> rows{{kSettingsExtensionsBrowserExtensionExpectedCatalog, catalog}};
  if (expected) rows.push_back({kSettingsExtensionsBrowserExtensionExpectedID, expected->extensionID});
  return rows;
}

std::vector<Row> discoveryRows(const std::optional<Snapshot>& snapshot) {
  using Status = CorvaneZurireviExtensionHostDiscoveryStatus;
  if (!snapshot) return {{kSettingsExtensionsBrowserDiscoveryConnections, kSettingsExtensionsBrowserUnavailable}};
  const auto& status = snapshot->extensionHostDiscoveryStatus.value;
  if (std::holds_alternative<Status::NotDiscovered>(status)) {
    return {{kSettingsExtensionsBrowserDiscoveryConnections, kSettingsExtensionsBrowserRuntimeNotAdvertised}};
  }
  if (std::holds_alternative<Status::EvidenceUnavailable>(status)) {
    return {{kSettingsExtensionsBrowserDiscoveryConnections, kSettingsExtensionsBrowserEvidenceUnavailable}};
  }
  const auto& connections = std::get<Status::Discovered>(status).value.connections;
  using Evidence = CorvaneZurireviExtensionHostConnectionEvidence;
  return {
      {kSettingsExtensionsBrowserDiscoveryConnections, std::to_string(connections.size())},
      {kSettingsExtensionsBrowserDiscoverySource, kSettingsExtensionsBrowserDiscoverySourceNativeHostRecords},
      {kSettingsExtensionsBrowserDiscoveryExtensionVersion,
       settingsBrowserDistinctSortedValues(connections, &Evidence::extensionVersion)},
      {kSettingsExtensionsBrowserDiscoveryLocalTransportVersion,
       settingsBrowserDistinctSortedValues(connections, &Evidence::localTransportVersion)},
      {kSettingsExtensionsBrowserDiscoveryZurireviAPIProtocolVersion,
       settingsBrowserDistinctSortedValues(connections, &Evidence::zurireviAPIProtocolVersion)},
  };
}

std::vector<Row> nativeHostRows(const std::optional<Snapshot>& snapshot) {
  const auto* host = verifiedHost(snapshot);
  if (!host) return {{kSettingsExtensionsBrowserNativeHost, kSettingsExtensionsBrowserUnavailable}};
  return {
      {kSettingsExtensionsBrowserNativeHost, kSettingsExtensionsBrowserNativeHostVerifiedUniversal},
      {kSettingsExtensionsBrowserEvidenceArtifactSource, kSettingsExtensionsBrowserEvidenceArtifactSourceAppBundle},
      {kSettingsExtensionsBrowserEvidenceIdentity, host->executableIdentifier},
      {kSettingsExtensionsBrowserEvidenceArchitectures, settingsBrowserArchitectureList(host->architectures)},
      {kSettingsExtensionsBrowserEvidenceSameSigningTeam, verifiedOrUnavailable(host->sameSigningTeam)},
      {kSettingsExtensionsBrowserEvidenceHardenedRuntime, verifiedOrUnavailable(host->hardenedRuntime)},
  };
}

std::vector<Row> providerRows(const std::optional<Snapshot>& snapshot) {
  using Status = CorvaneZurireviBrowserProgramProviderArtifactStatus;
  const auto* verified =
      snapshot ? std::get_if<Status::BundledArtifactVerified>(&snapshot->browserProgramProviderArtifactStatus.value)
               : nullptr;
  if (!verified) return {{kSettingsExtensionsBrowserProviderArtifact, kSettingsExtensionsBrowserUnavailable}};
  const auto& artifact = verified->value;
  return {
      {kSettingsExtensionsBrowserProviderArtifact, kSettingsExtensionsBrowserProviderArtifactVerified},
      {kSettingsExtensionsBrowserEvidenceArtifactSource, kSettingsExtensionsBrowserEvidenceArtifactSourceAppBundle},
      {kSettingsExtensionsBrowserEvidenceIdentity, artifact.executableIdentifier},
      {kSettingsExtensionsBrowserEvidenceArchitectures, settingsBrowserArchitectureList(artifact.architectures)},
      {kSettingsExtensionsBrowserProviderDigest, artifact.sha256},
      {kSettingsExtensionsBrowserEvidenceHardenedRuntime, verifiedOrUnavailable(artifact.hardenedRuntime)},
  };
}

SettingsText manifestStatusText(const std::optional<ManifestStatus>& status) {
  if (!status) return kSettingsExtensionsBrowserUnavailable;
  return std::visit(
      [](const auto& value) -> SettingsText {
        using Case = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Case, ManifestStatus::Absent>) return kSettingsExtensionsBrowserManifestAbsent;
        if constexpr (std::is_same_v<Case, ManifestStatus::Registered>)
          return kSettingsExtensionsBrowserManifestRegistered;
        if constexpr (std::is_same_v<Case, ManifestStatus::UpdateRequired>) {
          return kSettingsExtensionsBrowserManifestUpdateRequired;
        }
        return kSettingsExtensionsBrowserManifestConflict;
      },
      status->value);
}

bool storeOffered(const std::optional<Snapshot>& snapshot) {
  const auto* expected = expectedExtension(snapshot);
  return expected && expected->catalogIdentity == CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction;
}

}  // namespace

std::optional<SettingsBrowserRegistrationControl> SettingsBrowserRegistrationControl::make(
    Distribution distribution, const std::optional<ManifestStatus>& status, const std::optional<Snapshot>& snapshot,
    bool operationRuns) {
  if (!status) return std::nullopt;
  Action action;
  if (std::holds_alternative<ManifestStatus::Absent>(status->value)) {
    action = Action::registerManifest;
  } else if (std::holds_alternative<ManifestStatus::UpdateRequired>(status->value)) {
    action = Action::reregisterManifest;
  } else {
    return std::nullopt;
  }
  return SettingsBrowserRegistrationControl{distribution, action, !operationRuns && verifiedHost(snapshot) != nullptr};
}

SettingsBrowserIntegrationContent SettingsBrowserIntegrationContent::make(const State& state) {
  using Phase = CorvaneZurireviBrowserIntegrationPhase;
  SettingsBrowserIntegrationContent content;
  content.showsProgress = state.operationRuns;
  content.refreshEnabled = !state.operationRuns;
  content.diagnosticsExpanded = state.showsDiagnostics;
  if (state.phase == Phase::unavailable) content.notice = Notice::unavailable;
  if (state.phase == Phase::failed) content.notice = Notice::failure;

  // Only the first entry for Chrome stable counts.
  const auto stableStatus =
      state.snapshot ? state.snapshot->manifestStatus(Distribution::stable) : std::optional<ManifestStatus>();
  if (stableStatus && std::holds_alternative<ManifestStatus::Absent>(stableStatus->value)) {
    content.quickRegistration = SettingsBrowserRegistrationControl::make(Distribution::stable, stableStatus,
                                                                         state.snapshot, state.operationRuns);
  }
  if (!state.showsDiagnostics) return content;

  SettingsBrowserDiagnostics diagnostics;
  diagnostics.storeOffered = storeOffered(state.snapshot);
  diagnostics.storeButtonsEnabled = !state.openingStore;
  diagnostics.showsStoreFailure = diagnostics.storeOffered && state.storeOpenFailed;
  diagnostics.detailGroups = {expectedExtensionRows(state.snapshot), discoveryRows(state.snapshot),
                              nativeHostRows(state.snapshot), providerRows(state.snapshot)};
  diagnostics.stableStatus = {kSettingsExtensionsBrowserChromeStable, manifestStatusText(stableStatus)};
  diagnostics.stableControl =
      SettingsBrowserRegistrationControl::make(Distribution::stable, stableStatus, state.snapshot, state.operationRuns);
  content.diagnostics = std::move(diagnostics);
  return content;
}

std::string settingsBrowserDistinctSortedValues(
    const std::vector<CorvaneZurireviExtensionHostConnectionEvidence>& connections,
    std::string CorvaneZurireviExtensionHostConnectionEvidence::*field) {
  std::set<std::string> values;
  for (const auto& connection : connections) values.insert(connection.*field);
  std::string joined;
  for (const auto& value : values) joined += (joined.empty() ? "" : ", ") + value;
  return joined;
}

std::string settingsBrowserArchitectureList(
    const std::vector<CorvaneZurireviBundledExecutableArchitecture>& architectures) {
  std::string joined;
  for (const auto architecture : architectures) {
    if (!joined.empty()) joined += ", ";
    joined += foundation::caseName(architecture);
  }
  return joined;
}

}  // namespace wayfern
