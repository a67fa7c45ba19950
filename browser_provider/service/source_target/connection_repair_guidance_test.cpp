#include "browser_provider/service/source_target/connection_repair_guidance.hpp"

#include <gtest/gtest.h>

#include "browser_provider/targeting/installation/corvane_zurirevi_extension.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

const std::string kSourceProfileStep =
    "The source window's local Profile has been identified independently of extension-window mapping; see "
    "installationProfile. If installation.status is missing, reinstall_required, update_required or disabled, "
    "browser.connection.prepare({userInteraction:true}) requests that Profile's installation/enablement guidance. The "
    "tool does not install or enable the extension; the user completes that step in Chrome. Unknown installation "
    "evidence still requires diagnosis. Other connected Profiles, including pages with the same URL, do not establish "
    "this source's installation or connection.";
const std::string kGeneralStep =
    "If the intended Profile is confirmed and installation.status is missing, reinstall_required, update_required or "
    "disabled, browser.connection.prepare({userInteraction:true}) requests its installation/enablement guidance. The "
    "tool does not install or enable the extension; the user completes that step in Chrome. Other connected Profiles "
    "do not replace this target. Unknown installation evidence requires diagnosis, not a claim that the extension is "
    "absent.";

JsonArray stepsAfter(const std::string& first) {
  return JsonArray{
      first,
      "Continue diagnosis and repair autonomously using the available file, shell and desktop tools within their "
      "permissions. Local installation inspection is optional; its failure does not prove the Agent cannot read or "
      "repair the files.",
      "Use the exact diagnostic paths and errors below. Check the intended Profile and repair only causes supported by "
      "evidence. Choose browser.connection.inspect() or browser.connection.prepare() when new connection evidence is "
      "needed; command success alone is not a verified connection. Do not replay an operation whose result is unknown.",
      "Keep routine diagnostics out of user-facing messages. Request user involvement only when available tools cannot "
      "complete the required step (for example system authorization, extension installation confirmation, or "
      "unresolved user intent). If an installation/enablement card is then needed, explicitly call "
      "browser.connection.prepare({userInteraction:true})."};
}

const BrowserChromeInstallationEvidence kMissingInWork{
    "missing", "Work", "", "extensionMissing",
    BrowserChromeInstallationDiagnostic{"profilePreferences", "/home/u/.config/google-chrome/Profile 1/Preferences",
                                        {"/home/u/.config/google-chrome/Local State"}, {}, false}};

TEST(ConnectionRepairGuidance, TheWholeObjectForTheSourcesIdentifiedProfile) {
  EXPECT_EQ(
      Json(repairGuidanceJSON(kMissingInWork, true)),
      Json(JsonObject{
          {"status", "succeeded"},
          {"installation", kMissingInWork.jsonValue()},
          {"installationProfile", JsonObject{{"status", "identified"},
                                             {"scope", "source_chrome"},
                                             {"displayName", "Work"},
                                             {"selectionBasis", "sourceWindowTitleAndLocalState"}}},
          {"repairCapability", "ownedNativeMessagingPreparation"},
          {"repairScope",
           "Connection preparation prepares owned Native Messaging registration and observes the exact target. "
           "Explicit userInteraction:true requests user guidance; installation/update navigation occurs only after the "
           "user's choice. The tool does not install, uninstall, reinstall or enable extensions, edit protected Chrome "
           "preferences or expand extension permissions. It does not limit the Agent's other authorized diagnostic or "
           "repair tools."},
          {"connectionPreparationCapability",
           JsonObject{{"backgroundEffects", JsonArray{"prepareOrUpdateOwnedNativeMessagingRegistration",
                                                      "boundedExactTargetConnectionObservation"}},
                      {"userInteractionEffect", "requestUserGuidance"},
                      {"storeNavigationRequires", "userInstallOrUpdateChoice"},
                      {"extensionInstallationAndEnablement", "userControlledInChrome"},
                      {"modifiesProtectedChromePreferences", false},
                      {"expandsExtensionPermissions", false}}},
          {"installationDiagnostic", kMissingInWork.diagnosticJSON()},
          {"extensionID", corvaneZurireviExtensionID()},
          {"extensionName", "Corvane Zurirevi"},
          {"userInteractionRequired", false},
          {"availableNextSteps", stepsAfter(kSourceProfileStep)},
          {"uncertainty", JsonArray{}},
          {"decisionRequired", true}}));
  EXPECT_EQ(corvaneZurireviExtensionID().size(), 32u);
}

TEST(ConnectionRepairGuidance, ProfileScopeAndStatusChooseTheVaryingMembers) {
  const struct {
    const char* name;
    bool sourceScope;
    std::string profile;
    std::string status;
    Json installationProfile;
    std::string firstStep;
    Json uncertainty;
  } cases[] = {
      {"source scope, no profile: the general step, the scope kept", true, "", "missing",
       JsonObject{{"status", "notIdentified"}, {"scope", "source_chrome"}, {"displayName", ""},
                  {"selectionBasis", "notEstablished"}},
       kGeneralStep, JsonArray{}},
      {"general scope, a profile: the last used one", false, "Person 1", "installed",
       JsonObject{{"status", "identified"}, {"scope", "general"}, {"displayName", "Person 1"},
                  {"selectionBasis", "localStateLastUsed"}},
       kGeneralStep, JsonArray{}},
      {"general scope, no profile", false, "", "disabled",
       JsonObject{{"status", "notIdentified"}, {"scope", "general"}, {"displayName", ""},
                  {"selectionBasis", "notEstablished"}},
       kGeneralStep, JsonArray{}},
      {"unknown evidence: its reason is the uncertainty", true, "Work", "unknown",
       JsonObject{{"status", "identified"}, {"scope", "source_chrome"}, {"displayName", "Work"},
                  {"selectionBasis", "sourceWindowTitleAndLocalState"}},
       kSourceProfileStep, JsonArray{"profileNameNotObserved"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BrowserChromeInstallationEvidence installation{c.status, c.profile, "", "profileNameNotObserved",
                                                         std::nullopt};
    const Json guidance = repairGuidanceJSON(installation, c.sourceScope);
    EXPECT_EQ(*guidance.find("installationProfile"), c.installationProfile);
    EXPECT_EQ(*guidance.find("availableNextSteps"), Json(stepsAfter(c.firstStep)));
    EXPECT_EQ(*guidance.find("uncertainty"), c.uncertainty);
    EXPECT_EQ(*guidance.find("installationDiagnostic"), Json(nullptr));
  }
}

TEST(ConnectionRepairGuidance, GeneralGuidanceFillsOnlyWhatTheEvidenceLacks) {
  const Json failed = JsonObject{{"status", "failed"}, {"reason", "x"}, {"targetScope", "source_chrome"}};
  const Json completed = addGeneralRepairGuidance(failed, kMissingInWork);
  Json expected = repairGuidanceJSON(kMissingInWork, false);
  expected.ifObject()->insert_or_assign("status", "failed");
  expected.ifObject()->insert_or_assign("reason", "x");
  expected.ifObject()->insert_or_assign("targetScope", "general");
  EXPECT_EQ(completed, expected);

  Json fromNothing = repairGuidanceJSON(kMissingInWork, false);
  fromNothing.ifObject()->insert_or_assign("targetScope", "general");
  EXPECT_EQ(Json(addGeneralRepairGuidance(Json(JsonArray{1}), kMissingInWork)), fromNothing);
}

TEST(ConnectionRepairGuidance, AForwardedSourceFailureNamesItsStageAndSource) {
  const Json source = JsonObject{{"reason", "sourceWindowOwnerMismatch"}};
  const auto failure = forwardedSourceFailure("browserProgram.sourceWindowUnavailable", source, "connectionPreparation");
  EXPECT_EQ(failure.code(), "browserProgram.sourceWindowUnavailable");
  EXPECT_EQ(Json(failure.evidenceJSON()),
            Json(JsonObject{{"status", "failed"},
                            {"reason", "browserProgram.sourceWindowUnavailable"},
                            {"details", JsonObject{{"stage", "connectionPreparation"}, {"source", source}}},
                            {"uncertainty", JsonArray{}},
                            {"availableNextSteps",
                             JsonArray{"Resolve the original source window before resuming the browser task."}},
                            {"decisionRequired", true}}));
}

}  // namespace
}  // namespace browser_provider
