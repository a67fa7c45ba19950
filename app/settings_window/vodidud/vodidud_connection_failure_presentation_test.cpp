#include "app/settings_window/vodidud/vodidud_connection_failure_presentation.hpp"

#include <gtest/gtest.h>


namespace wayfern {
namespace {

using ConnectionCase = VodiDUDConnectionFailure::Case;

TEST(VodiDUDConnectionFailurePresentationTest, AFailedOperationKeepsTheCodeOfItsKind) {
  const struct {
    VodiDUDPageOperationFailure failure;
    const char* code;
  } cases[] = {
      {{VodiDUDConnectionFailure::helperFailed("loginStartFailed")}, "loginFailed"},
      {{VodiDUDConnectionFailure::helperFailed("refreshFailed")}, "refreshFailed"},
      {{VodiDUDConnectionFailure::helperFailed("somethingNew")}, "helperFailed"},
      {{VodiDUDConnectionFailure::keychain(-25308)}, "keychainUnavailable"},
      {{VodiDUDConnectionFailure::relay("gone")}, "relaySynchronizationFailed"},
      {{VodiDUDConnectionFailure::of(ConnectionCase::timedOut)}, "outcomeUnknown"},
      {{VodiDUDConnectionFailure::of(ConnectionCase::credentialInvalid)}, "credentialUnavailable"},
      {{VodiDUDConnectionFailure::of(ConnectionCase::busy)}, "busy"},
      {{CorvaneAccountServiceFailure::accountDetailsUnavailable()}, "corvaneAuthenticationRequired"},
      {{VodiDUDPageOperationFailure::Unexpected{"std::bad_alloc"}}, "unexpectedFailure"},
  };
  for (const auto& [failure, code] : cases) EXPECT_EQ(connectionFailureCode(failure), code) << failure.description();
}

TEST(VodiDUDConnectionFailurePresentationTest, EveryCodeHasItsMessageAndAnUnknownOneTheDefault) {
  const std::pair<const char*, const char*> table[] = {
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
      {"loginFailed", "settings.vodidud.error.default"},
      {"helperFailed", "settings.vodidud.error.default"},
      {"unexpectedFailure", "settings.vodidud.error.default"},
      {"Busy", "settings.vodidud.error.default"},
      {"", "settings.vodidud.error.default"},
  };
  for (const auto& [code, key] : table) EXPECT_EQ(failureMessageKey(code), key) << code;
}

TEST(VodiDUDConnectionFailurePresentationTest, TheRouteLineShowsOnlyWhenItSaysSomethingTheBlockDoesNot) {
  const auto snapshotWith = [](std::optional<std::string> route, std::optional<std::string> failure) {
    VodiDUDServiceSnapshot snapshot;
    snapshot.routeFailureCode = std::move(route);
    snapshot.failureCode = std::move(failure);
    return snapshot;
  };
  const struct {
    const char* name;
    std::optional<std::string> pageFailure;
    VodiDUDServiceSnapshot snapshot;
    VodiDUDFailureRows rows;
  } cases[] = {
      {"nothing failed", std::nullopt, snapshotWith(std::nullopt, std::nullopt), {}},
      {"the page's failure is the route's", "busy", snapshotWith("busy", std::nullopt), {std::nullopt, "busy"}},
      {"route and service failure alike", std::nullopt, snapshotWith("relaySynchronizationFailed", "relaySynchronizationFailed"),
       {"relaySynchronizationFailed", "relaySynchronizationFailed"}},
      {"the page's failure before the service's", "cancelled", snapshotWith(std::nullopt, "loginFailed"),
       {std::nullopt, "cancelled"}},
      {"a route failure beside another page failure", "busy", snapshotWith("settingsUnavailable", std::nullopt),
       {"settingsUnavailable", "busy"}},
  };
  for (const auto& [name, pageFailure, snapshot, rows] : cases) {
    EXPECT_EQ(vodidudFailureRows(pageFailure, snapshot), rows) << name;
  }
}

TEST(VodiDUDConnectionFailurePresentationTest, TheReportCarriesPhaseCodeAndTheServicesDiagnostic) {
  VodiDUDServiceSnapshot snapshot;
  EXPECT_EQ(connectionFailureEvidence(snapshot, "runtimeUnavailable"),
            "Phase: notConnected\nFailure: runtimeUnavailable\nAdditional diagnostic not collected");
  snapshot.phase = "reconnect";
  snapshot.failureCode = "loginFailed";
  snapshot.failureDiagnostic = "Failure time: 2026-12-20T01:00:00Z\nError: helperFailed(loginFailed)";
  // The diagnostic is the service's even when the page shows its own code.
  EXPECT_EQ(connectionFailureEvidence(snapshot, "cancelled"),
            "Phase: reconnect\nFailure: cancelled\nFailure time: 2026-12-20T01:00:00Z\nError: helperFailed(loginFailed)");

  const CorvaneAccountAccess unavailable{CorvaneAccountCompositionFailure::environmentConfigurationMissing()};
  const SettingsBugReportRequest request = connectionFailureReport(snapshot, "cancelled", unavailable, "de_DE");
  EXPECT_EQ(request.source, "settings");
  EXPECT_FALSE(request.contextID.has_value());
  EXPECT_EQ(request.languageIdentifier, "de_DE");
  EXPECT_NE(request.accountAccess.failure(), nullptr) << "the access goes on unchanged";
  EXPECT_EQ(request.draft.category, "account");
  EXPECT_TRUE(request.draft.details.starts_with("Failure stage: login.vodidud.settings")) << request.draft.details;
  EXPECT_NE(request.draft.details.find("Phase: reconnect\nFailure: cancelled\n"), std::string::npos) << request.draft.details;
  // One failure, one identity: the draft is the one the evidence gives.
  EXPECT_EQ(request.draft.id,
            FailureFeedbackDraft("account", "login.vodidud.settings", connectionFailureEvidence(snapshot, "cancelled"), "de_DE").id);
}

}  // namespace
}  // namespace wayfern
