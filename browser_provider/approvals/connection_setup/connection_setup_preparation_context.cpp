// The preparation context of a setup request and the failures that carry it.
#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kPreparationNextStep =
    "activeTabMayHaveChanged is a precaution for requested user guidance, not an observation of a changed tab or "
    "proof that store navigation ran. On failure, inspect the native failure code first. After "
    "installation/update guidance actually opens a store tab, discover user.openTabs(), use the saved "
    "URL/windowTitle as references for the user goal, resolve duplicate matches, then claim the intended tab. "
    "Window titles may differ from tab titles; URLs are not IDs.";

constexpr std::string_view kPreparationUncertainty =
    "Preparation may have changed owned registration or opened Chrome before failing. No browser operation was "
    "replayed.";
constexpr std::string_view kInspectFailureStep =
    "Inspect the native failure and original target. Repair confirmed causes, then verify the actual connection; do "
    "not replay an operation whose result is unknown.";
constexpr std::string_view kUserInteractionStep =
    "Use prepareConnection({userInteraction:true}) only when user action is required.";

foundation::JsonObject objectOrEmpty(const foundation::Json* value) {
  const auto* object = value ? value->ifObject() : nullptr;
  return object ? *object : foundation::JsonObject{};
}

}  // namespace

BrowserProgramJSONValue BrowserProgramConnectionSetupRequest::preparationContext() const {
  const foundation::Json sourcePage =
      sourcePageBeforePreparation
          ? foundation::Json(sourcePageBeforePreparation->jsonValue())
          : foundation::Json(foundation::JsonObject{{"status", "notObserved"},
                                                    {"reason", "sourcePageMetadataUnavailable"},
                                                    {"tabIdentityVerified", false}});
  return foundation::JsonObject{{"sourcePageBeforePreparation", sourcePage},
                                {"userGuidanceRequested", userInteraction},
                                {"activeTabMayHaveChanged", userInteraction},
                                {"availableNextSteps", kPreparationNextStep}};
}

BrowserProgramJSONValue BrowserProgramConnectionSetupRequest::attachPreparationContext(BrowserProgramJSONValue result) const {
  if (auto* object = result.ifObject()) (*object)["preparationContext"] = preparationContext();
  return result;
}

BrowserProgramFailure BrowserProgramConnectionSetupRequest::decoratePreparationFailure(
    const BrowserProgramFailure& failure) const {
  if (failure.innermostFailure().kind() == BrowserProgramFailure::Case::programCancelled) return failure;
  const BrowserProgramJSONValue evidenceJSON = failure.evidenceJSON();
  auto evidence = objectOrEmpty(&evidenceJSON);
  auto details = objectOrEmpty(findMember(evidence, "details"));
  details["preparationContext"] = preparationContext();
  evidence["details"] = std::move(details);
  return BrowserProgramFailure::forwardedBrowserFailure(failure.code(), BrowserProgramJSONValue(std::move(evidence)));
}

BrowserProgramFailure BrowserProgramConnectionSetupRequest::connectionPreparationFailure(
    std::string_view nativeFailureCode, const std::optional<std::string>& nativeFailureDetails) const {
  const foundation::JsonObject details{
      {"stage", "connectionPreparation"},
      {"nativeFailureCode", nativeFailureCode},
      {"nativeFailureDetails", nativeFailureDetails ? foundation::Json(*nativeFailureDetails) : foundation::Json()},
      {"targetScope", wireForm(targetScope)},
      {"installationBeforePreparation", installation.jsonValue()},
      {"installationDiagnostic", installation.diagnosticJSON()},
      {"userInteractionRequested", userInteraction},
      {"connectionObserved", false},
      {"preparationContext", preparationContext()}};
  const foundation::JsonObject evidence{
      {"status", "failed"},
      {"reason", "browserProgram.connectionPreparationFailed"},
      {"details", details},
      {"uncertainty", foundation::JsonArray{kPreparationUncertainty}},
      {"availableNextSteps", foundation::JsonArray{kInspectFailureStep, kUserInteractionStep}},
      {"decisionRequired", true}};
  return BrowserProgramFailure::forwardedBrowserFailure("browserProgram.connectionPreparationFailed",
                                                        BrowserProgramJSONValue(evidence));
}

}  // namespace browser_provider
