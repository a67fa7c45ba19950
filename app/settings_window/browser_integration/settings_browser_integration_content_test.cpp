#include "app/settings_window/browser_integration/settings_browser_integration_content.hpp"

#include <gtest/gtest.h>

namespace wayfern {
// Named, so its short aliases meet no other test's in a unity batch.
namespace settings_browser_content_test {

using Content = SettingsBrowserIntegrationContent;
using Control = SettingsBrowserRegistrationControl;
using Distribution = CorvaneZurireviChromeDistribution;
using ManifestStatus = CorvaneZurireviBrowserManifestStatus;
using Phase = CorvaneZurireviBrowserIntegrationPhase;
using Snapshot = CorvaneZurireviBrowserIntegrationSnapshot;
using Row = SettingsBrowserDiagnosticRow;

const ManifestStatus kAbsent{ManifestStatus::Absent{}};
const ManifestStatus kRegistered{ManifestStatus::Registered{}};
const ManifestStatus kUpdateRequired{ManifestStatus::UpdateRequired{}};

Snapshot snapshot(std::vector<CorvaneZurireviBrowserManifestSnapshot> manifests, bool hostVerified = true,
                  CorvaneZurireviExtensionCatalogIdentity catalog =
                      CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction) {
  Snapshot value;
  value.extensionStatus = {CorvaneZurireviExtensionStatus::Expected{{catalog, "ilomnaempklgfckeanfnakhgpajhiabk"}}};
  value.nativeHostStatus =
      hostVerified ? CorvaneZurireviNativeHostStatus{CorvaneZurireviNativeHostStatus::Verified{
                         {"ai.corvane.talvo.corvane-operator-native-host",
                          {ExecutableArchitecture::x86_64, ExecutableArchitecture::arm64},
                          false,
                          true}}}
                   : CorvaneZurireviNativeHostStatus{CorvaneZurireviNativeHostStatus::Unavailable{"reason"}};
  value.manifests = std::move(manifests);
  value.extensionHostDiscoveryStatus = {CorvaneZurireviExtensionHostDiscoveryStatus::NotDiscovered{}};
  value.browserProgramProviderArtifactStatus = {CorvaneZurireviBrowserProgramProviderArtifactStatus::Unavailable{"x"}};
  return value;
}

TEST(SettingsBrowserIntegrationContentTest, ThePhaseAndTheFirstStableEntryDecideNoticeAndQuickRegistration) {
  struct Case {
    const char* name;
    Content::State state;
    Content::Notice notice;
    std::optional<Control> quick;
  };
  const std::vector<Case> cases = {
      {"ready, stable registered",
       {.phase = Phase::ready, .snapshot = snapshot({{Distribution::stable, kRegistered}})},
       Content::Notice::none,
       std::nullopt},
      {"unavailable, no snapshot", {.phase = Phase::unavailable}, Content::Notice::unavailable, std::nullopt},
      {"failed with a snapshot absent",
       {.phase = Phase::failed, .snapshot = snapshot({{Distribution::stable, kAbsent}})},
       Content::Notice::failure,
       Control{Distribution::stable, Control::Action::registerManifest, true}},
      {"absent, host unavailable",
       {.phase = Phase::ready, .snapshot = snapshot({{Distribution::stable, kAbsent}}, false)},
       Content::Notice::none,
       Control{Distribution::stable, Control::Action::registerManifest, false}},
      {"absent while an operation runs",
       {.phase = Phase::ready, .snapshot = snapshot({{Distribution::stable, kAbsent}}), .operationRuns = true},
       Content::Notice::none,
       Control{Distribution::stable, Control::Action::registerManifest, false}},
      {"outdated: only in the diagnostics",
       {.phase = Phase::ready, .snapshot = snapshot({{Distribution::stable, kUpdateRequired}})},
       Content::Notice::none,
       std::nullopt},
      {"two stable entries: the first counts",
       {.phase = Phase::ready,
        .snapshot = snapshot({{Distribution::stable, kRegistered}, {Distribution::stable, kAbsent}})},
       Content::Notice::none,
       std::nullopt},
      {"testing absent, stable registered",
       {.phase = Phase::ready,
        .snapshot = snapshot({{Distribution::chromeForTesting, kAbsent}, {Distribution::stable, kRegistered}})},
       Content::Notice::none,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = Content::make(c.state);
    EXPECT_EQ(content.notice, c.notice);
    EXPECT_EQ(content.quickRegistration, c.quick);
    EXPECT_EQ(content.showsProgress, c.state.operationRuns);
    EXPECT_EQ(content.refreshEnabled, !c.state.operationRuns);
    EXPECT_FALSE(content.diagnostics) << "hidden until toggled";
  }
}

TEST(SettingsBrowserIntegrationContentTest, TheStoreBlockOffersTheStoreOnlyForTheStoreCatalog) {
  const auto shown = [](Content::State state) {
    state.showsDiagnostics = true;
    return *Content::make(state).diagnostics;
  };
  const auto store = shown({.phase = Phase::ready, .snapshot = snapshot({}), .storeOpenFailed = true});
  EXPECT_TRUE(store.storeOffered);
  EXPECT_TRUE(store.showsStoreFailure);
  EXPECT_FALSE(shown({.phase = Phase::ready, .snapshot = snapshot({}), .openingStore = true}).storeButtonsEnabled);
  EXPECT_FALSE(shown({.phase = Phase::ready,
                      .snapshot = snapshot({}, true, CorvaneZurireviExtensionCatalogIdentity::developmentTest)})
                   .storeOffered);
  const auto none = shown({.phase = Phase::unavailable, .storeOpenFailed = true});
  EXPECT_FALSE(none.storeOffered);
  EXPECT_FALSE(none.showsStoreFailure);
}

TEST(SettingsBrowserIntegrationContentTest, DiagnosticsKeepEachGroupsFirstRowAndShowEvidenceWhereThereIsSome) {
  const auto unavailable = kSettingsExtensionsBrowserUnavailable;
  const auto empty = *Content::make({.phase = Phase::idle, .showsDiagnostics = true}).diagnostics;
  EXPECT_EQ(empty.detailGroups,
            (std::vector<std::vector<Row>>{{{kSettingsExtensionsBrowserExtensionExpectedCatalog, unavailable}},
                                           {{kSettingsExtensionsBrowserDiscoveryConnections, unavailable}},
                                           {{kSettingsExtensionsBrowserNativeHost, unavailable}},
                                           {{kSettingsExtensionsBrowserProviderArtifact, unavailable}}}));
  EXPECT_EQ(empty.stableStatus, (Row{kSettingsExtensionsBrowserChromeStable, unavailable}));
  EXPECT_FALSE(empty.stableControl);

  auto value = snapshot({{Distribution::chromeForTesting, kRegistered}});
  CorvaneZurireviExtensionHostConnectionEvidence connection;
  connection.localTransportVersion = "2";
  connection.zurireviAPIProtocolVersion = "3";
  std::vector<CorvaneZurireviExtensionHostConnectionEvidence> connections;
  for (const char* version : {"1.2.0", "1.10.0", "1.2.0"}) {
    connection.extensionVersion = version;
    connections.push_back(connection);
  }
  value.extensionHostDiscoveryStatus = {
      CorvaneZurireviExtensionHostDiscoveryStatus::Discovered{{.connections = connections}}};
  const auto shown = *Content::make({.phase = Phase::ready, .snapshot = value, .showsDiagnostics = true}).diagnostics;
  EXPECT_EQ(shown.detailGroups[0][1],
            (Row{kSettingsExtensionsBrowserExtensionExpectedID, "ilomnaempklgfckeanfnakhgpajhiabk"}));
  EXPECT_EQ(shown.detailGroups[1],
            (std::vector<Row>{
                {kSettingsExtensionsBrowserDiscoveryConnections, "3"},
                {kSettingsExtensionsBrowserDiscoverySource, kSettingsExtensionsBrowserDiscoverySourceNativeHostRecords},
                {kSettingsExtensionsBrowserDiscoveryExtensionVersion, "1.10.0, 1.2.0"},
                {kSettingsExtensionsBrowserDiscoveryLocalTransportVersion, "2"},
                {kSettingsExtensionsBrowserDiscoveryZurireviAPIProtocolVersion, "3"}}));
  // Architectures in their order; a host of another team still counts as verified.
  EXPECT_EQ(shown.detailGroups[2][0],
            (Row{kSettingsExtensionsBrowserNativeHost, kSettingsExtensionsBrowserNativeHostVerifiedUniversal}));
  EXPECT_EQ(shown.detailGroups[2][3], (Row{kSettingsExtensionsBrowserEvidenceArchitectures, "x86_64, arm64"}));
  EXPECT_EQ(shown.detailGroups[2][4], (Row{kSettingsExtensionsBrowserEvidenceSameSigningTeam, unavailable}));
  // Only a Chrome for Testing entry: the stable block has no status.
  EXPECT_EQ(shown.stableStatus, (Row{kSettingsExtensionsBrowserChromeStable, unavailable}));

  const auto outdated = *Content::make({.phase = Phase::ready,
                                        .snapshot = snapshot({{Distribution::stable, kUpdateRequired}}),
                                        .showsDiagnostics = true})
                             .diagnostics;
  EXPECT_EQ(outdated.stableStatus,
            (Row{kSettingsExtensionsBrowserChromeStable, kSettingsExtensionsBrowserManifestUpdateRequired}));
  EXPECT_EQ(outdated.stableControl, (Control{Distribution::stable, Control::Action::reregisterManifest, true}));
  EXPECT_EQ(settingsBrowserDistinctSortedValues({}, &CorvaneZurireviExtensionHostConnectionEvidence::extensionVersion),
            "");
}

}  // namespace settings_browser_content_test
}  // namespace wayfern
