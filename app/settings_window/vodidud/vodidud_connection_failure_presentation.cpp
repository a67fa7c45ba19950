#include "app/settings_window/vodidud/vodidud_connection_failure_presentation.hpp"

#include <array>
#include <utility>

namespace wayfern {

namespace {

// First match wins; exact, case-sensitive.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kVodiDUDFailureMessageKeys{{
    {"corvaneAuthenticationRequired", "settings.vodidud.error.corvane"},
    {"loginTimedOut", "settings.vodidud.error.timeout"},
    {"cancelled", "settings.vodidud.error.cancelled"},
    {"outcomeUnknown", "settings.vodidud.error.unknown"},
    {"relayClearUnknown", "settings.vodidud.error.unknown"},
    {"browserOpenFailed", "settings.vodidud.error.browser"},
    {"keychainUnavailable", "settings.vodidud.error.keychain"},
    {"relaySynchronizationFailed", "settings.vodidud.error.relay"},
    {"refreshFailed", "settings.vodidud.error.credential"},
    {"credentialUnavailable", "settings.vodidud.error.credential"},
    {"workspaceRouteUnsupported", "settings.vodidud.error.workspace"},
    {"busy", "settings.vodidud.error.busy"},
    {"settingsUnavailable", "settings.vodidud.error.settings"},
    {"helperUnavailable", "settings.vodidud.error.helper"},
    {"signatureInvalid", "settings.vodidud.error.helper"},
    {"launchFailed", "settings.vodidud.error.helper"},
    {"runtimeUnavailable", "settings.vodidud.error.runtime"},
    {"serviceAddressReplaced", "settings.vodidud.error.address"},
}};

constexpr std::string_view kVodiDUDDefaultMessageKey = "settings.vodidud.error.default";

}  // namespace

std::string connectionFailureCode(const VodiDUDPageOperationFailure& failure) {
  if (const auto* connection = std::get_if<VodiDUDConnectionFailure>(&failure.value)) return connection->canonicalCode();
  if (std::holds_alternative<CorvaneAccountServiceFailure>(failure.value)) return "corvaneAuthenticationRequired";
  return "unexpectedFailure";
}

std::string_view failureMessageKey(std::string_view code) {
  for (const auto& [knownCode, key] : kVodiDUDFailureMessageKeys) {
    if (knownCode == code) return key;
  }
  return kVodiDUDDefaultMessageKey;
}

VodiDUDFailureRows vodidudFailureRows(const std::optional<std::string>& pageFailure, const VodiDUDServiceSnapshot& snapshot) {
  VodiDUDFailureRows rows;
  if (snapshot.routeFailureCode && pageFailure != snapshot.routeFailureCode) rows.routeFailureCode = snapshot.routeFailureCode;
  rows.shownFailureCode = pageFailure ? pageFailure : snapshot.failureCode;
  return rows;
}

std::string connectionFailureEvidence(const VodiDUDServiceSnapshot& snapshot, std::string_view shownCode) {
  return "Phase: " + snapshot.phase + "\nFailure: " + std::string(shownCode) + "\n" +
         snapshot.failureDiagnostic.value_or("Additional diagnostic not collected");
}

SettingsBugReportRequest connectionFailureReport(const VodiDUDServiceSnapshot& snapshot, std::string_view shownCode,
                                                 const CorvaneAccountAccess& accountAccess,
                                                 std::string_view languageIdentifier) {
  return {std::string(kVodiDUDReportSource), std::nullopt, accountAccess, std::string(languageIdentifier),
          FailureFeedbackDraft(std::string(kVodiDUDReportCategory), kVodiDUDReportStage,
                               connectionFailureEvidence(snapshot, shownCode), languageIdentifier)};
}

}  // namespace wayfern
