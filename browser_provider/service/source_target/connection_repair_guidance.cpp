#include "browser_provider/service/source_target/connection_repair_guidance.hpp"

#include "browser_provider/targeting/installation/corvane_zurirevi_extension.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kRepairScope =
    "Connection preparation prepares owned Native Messaging registration and observes the exact target. Explicit "
    "userInteraction:true requests user guidance; installation/update navigation occurs only after the user's "
    "choice. The tool does not install, uninstall, reinstall or enable extensions, edit protected Chrome preferences "
    "or expand extension permissions. It does not limit the Agent's other authorized diagnostic or repair tools.";

constexpr std::string_view kSourceProfileFirstStep =
    "The source window's local Profile has been identified independently of extension-window mapping; see "
    "installationProfile. If installation.status is missing, reinstall_required, update_required or disabled, "
    "browser.connection.prepare({userInteraction:true}) requests that Profile's installation/enablement guidance. "
    "The tool does not install or enable the extension; the user completes that step in Chrome. Unknown "
    "installation evidence still requires diagnosis. Other connected Profiles, including pages with the same URL, do "
    "not establish this source's installation or connection.";

constexpr std::string_view kGeneralFirstStep =
    "If the intended Profile is confirmed and installation.status is missing, reinstall_required, update_required or "
    "disabled, browser.connection.prepare({userInteraction:true}) requests its installation/enablement guidance. The "
    "tool does not install or enable the extension; the user completes that step in Chrome. Other connected Profiles "
    "do not replace this target. Unknown installation evidence requires diagnosis, not a claim that the extension is "
    "absent.";

constexpr std::string_view kContinueStep =
    "Continue diagnosis and repair autonomously using the available file, shell and desktop tools within their "
    "permissions. Local installation inspection is optional; its failure does not prove the Agent cannot read or "
    "repair the files.";

constexpr std::string_view kExactDiagnosticsStep =
    "Use the exact diagnostic paths and errors below. Check the intended Profile and repair only causes supported by "
    "evidence. Choose browser.connection.inspect() or browser.connection.prepare() when new connection evidence is "
    "needed; command success alone is not a verified connection. Do not replay an operation whose result is unknown.";

constexpr std::string_view kRoutineStep =
    "Keep routine diagnostics out of user-facing messages. Request user involvement only when available tools cannot "
    "complete the required step (for example system authorization, extension installation confirmation, or "
    "unresolved user intent). If an installation/enablement card is then needed, explicitly call "
    "browser.connection.prepare({userInteraction:true}).";

Json installationProfile(const BrowserChromeInstallationEvidence& installation, bool sourceScope) {
  const bool identified = !installation.profile.empty();
  std::string_view basis = "notEstablished";
  if (identified) basis = sourceScope ? "sourceWindowTitleAndLocalState" : "localStateLastUsed";
  return JsonObject{{"status", identified ? "identified" : "notIdentified"},
                    {"scope", sourceScope ? "source_chrome" : "general"},
                    {"displayName", installation.profile},
                    {"selectionBasis", basis}};
}

Json preparationCapability() {
  return JsonObject{{"backgroundEffects", JsonArray{"prepareOrUpdateOwnedNativeMessagingRegistration",
                                                    "boundedExactTargetConnectionObservation"}},
                    {"userInteractionEffect", "requestUserGuidance"},
                    {"storeNavigationRequires", "userInstallOrUpdateChoice"},
                    {"extensionInstallationAndEnablement", "userControlledInChrome"},
                    {"modifiesProtectedChromePreferences", false},
                    {"expandsExtensionPermissions", false}};
}

}  // namespace

BrowserProgramJSONValue repairGuidanceJSON(const BrowserChromeInstallationEvidence& installation, bool sourceScope) {
  const bool sourceProfile = sourceScope && !installation.profile.empty();
  JsonArray uncertainty;
  if (installation.status == "unknown") uncertainty.push_back(installation.reason);
  return Json(JsonObject{
      {"status", "succeeded"},
      {"installation", installation.jsonValue()},
      {"installationProfile", installationProfile(installation, sourceScope)},
      {"repairCapability", "ownedNativeMessagingPreparation"},
      {"repairScope", kRepairScope},
      {"connectionPreparationCapability", preparationCapability()},
      {"installationDiagnostic", installation.diagnosticJSON()},
      {"extensionID", corvaneZurireviExtensionID()},
      {"extensionName", kCorvaneZurireviExtensionName},
      {"userInteractionRequired", false},
      {"availableNextSteps", JsonArray{sourceProfile ? kSourceProfileFirstStep : kGeneralFirstStep, kContinueStep,
                                       kExactDiagnosticsStep, kRoutineStep}},
      {"uncertainty", std::move(uncertainty)},
      {"decisionRequired", true}});
}

void addMissingMembers(JsonObject& result, const BrowserProgramJSONValue& guidance) {
  const JsonObject* members = guidance.ifObject();
  if (members == nullptr) return;
  for (const auto& [key, value] : *members) {
    if (!result.contains(key)) result.emplace(key, value);
  }
}

BrowserProgramJSONValue addGeneralRepairGuidance(BrowserProgramJSONValue evidence,
                                                 const BrowserChromeInstallationEvidence& installation) {
  if (evidence.ifObject() == nullptr) evidence = Json(JsonObject{});
  addMissingMembers(*evidence.ifObject(), repairGuidanceJSON(installation, false));
  evidence.ifObject()->insert_or_assign("targetScope", "general");
  return evidence;
}

BrowserProgramFailure forwardedSourceFailure(std::string_view reason, const BrowserProgramJSONValue& source,
                                             std::string_view stage) {
  JsonObject evidence{{"status", "failed"},
                      {"reason", reason},
                      {"details", JsonObject{{"stage", stage}, {"source", source}}},
                      {"uncertainty", JsonArray{}},
                      {"availableNextSteps", JsonArray{"Resolve the original source window before resuming the "
                                                       "browser task."}},
                      {"decisionRequired", true}};
  return BrowserProgramFailure::forwardedBrowserFailure(std::string(reason),
                                                        BrowserProgramJSONValue(Json(std::move(evidence))));
}

}  // namespace browser_provider
