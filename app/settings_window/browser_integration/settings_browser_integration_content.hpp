#pragma once
// What the browser integration section draws, worked out from the integration handle's phase, snapshot
// and operation and from the section's own state: the header, the phase notice, the quick registration,
// and while shown the diagnostics area (the store block, the details rows, the Chrome stable block).
// Texts are localization keys, except the values shown verbatim. Pure.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_snapshot.hpp"
#include "app/settings_window/style/settings_texts.hpp"

namespace wayfern {

// The register or re-register button of one distribution; none where nothing is offered.
struct SettingsBrowserRegistrationControl {
  enum class Action { registerManifest, reregisterManifest };
  CorvaneZurireviChromeDistribution distribution = CorvaneZurireviChromeDistribution::stable;
  Action action = Action::registerManifest;
  bool enabled = false;  // no operation runs, a snapshot is held and its native host is verified
  friend bool operator==(const SettingsBrowserRegistrationControl&,
                         const SettingsBrowserRegistrationControl&) = default;

  static std::optional<SettingsBrowserRegistrationControl> make(
      CorvaneZurireviChromeDistribution distribution, const std::optional<CorvaneZurireviBrowserManifestStatus>& status,
      const std::optional<CorvaneZurireviBrowserIntegrationSnapshot>& snapshot, bool operationRuns);
};

// One label and value row; a verbatim value is shown as it is (three lines at most, cut in the middle,
// selectable), a keyed one is localized.
struct SettingsBrowserDiagnosticRow {
  SettingsText label;
  std::variant<SettingsText, std::string> value;
  friend bool operator==(const SettingsBrowserDiagnosticRow&, const SettingsBrowserDiagnosticRow&) = default;
};

struct SettingsBrowserDiagnostics {
  bool storeOffered = false;        // the Install and Update buttons
  bool storeButtonsEnabled = true;  // no store opening runs
  bool showsStoreFailure = false;
  // The four groups of the details block, divided from each other.
  std::vector<std::vector<SettingsBrowserDiagnosticRow>> detailGroups;
  SettingsBrowserDiagnosticRow stableStatus;
  std::optional<SettingsBrowserRegistrationControl> stableControl;
  friend bool operator==(const SettingsBrowserDiagnostics&, const SettingsBrowserDiagnostics&) = default;
};

struct SettingsBrowserIntegrationContent {
  enum class Notice { none, unavailable, failure };

  struct State {
    CorvaneZurireviBrowserIntegrationPhase phase = CorvaneZurireviBrowserIntegrationPhase::idle;
    std::optional<CorvaneZurireviBrowserIntegrationSnapshot> snapshot = std::nullopt;
    bool operationRuns = false;
    bool showsDiagnostics = false;
    bool openingStore = false;
    bool storeOpenFailed = false;
  };

  bool showsProgress = false;  // an operation runs
  bool refreshEnabled = true;
  bool diagnosticsExpanded = false;  // the toggle's chevron
  Notice notice = Notice::none;
  std::optional<SettingsBrowserRegistrationControl> quickRegistration;
  std::optional<SettingsBrowserDiagnostics> diagnostics;
  friend bool operator==(const SettingsBrowserIntegrationContent&, const SettingsBrowserIntegrationContent&) = default;

  static SettingsBrowserIntegrationContent make(const State& state);
};

// The distinct values of one field of the connections, sorted by character code, joined with ", ".
std::string settingsBrowserDistinctSortedValues(
    const std::vector<CorvaneZurireviExtensionHostConnectionEvidence>& connections,
    std::string CorvaneZurireviExtensionHostConnectionEvidence::*field);
// "arm64" and "x86_64" in list order, joined with ", ".
std::string settingsBrowserArchitectureList(
    const std::vector<CorvaneZurireviBundledExecutableArchitecture>& architectures);

}  // namespace wayfern
