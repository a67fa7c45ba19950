// Every code the provider reports, each with the evidence object the model receives for it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
// Named, so its helpers stay apart from other test files compiled in one batch.
namespace failure_evidence_test {

using ProgramFailure = BrowserProgramFailure;

const BrowserProgramJSONValue kEvidenceTarget = testJSON(R"({"browserInstanceId":"b","connectionId":"c","tabId":7})");
constexpr std::string_view kT = R"({"browserInstanceId":"b","connectionId":"c","tabId":7})";

std::string withTarget(std::string_view details) {
  std::string text(details);
  for (auto at = text.find("$T"); at != std::string::npos; at = text.find("$T")) text.replace(at, 2, kT);
  return text;
}

constexpr std::string_view kWorkerEnded =
    R"(["The current worker ended; its browser action outcome cannot be inferred from worker termination."])";
constexpr std::string_view kNone = "[]";
constexpr std::string_view kInventory = R"(["browser.instances.list","browser.tabs.list"])";
constexpr std::string_view kTabs = R"(["browser.windows.list","browser.tabs.list"])";
constexpr std::string_view kInspect = R"(["browser.tabs.list","browser.page.inspect"])";
constexpr std::string_view kPageState = R"(["browser.page.inspect","browser.page.visibleText","browser.tabs.list"])";
constexpr std::string_view kPageAction =
    R"(["browser.page.inspect","browser.page.visibleText","browser.page.screenshot"])";
constexpr std::string_view kNavigation = R"(["browser.page.waitFor","browser.page.inspect","browser.tabs.list"])";
constexpr std::string_view kSetup =
    R"(["continueTaskWithoutBrowserConnection","browser.instances.list","browser.targetPreference.get"])";
constexpr std::string_view kStop = R"(["stopBrowserWorkflow"])";

struct EvidenceCase {
  ProgramFailure failure;
  std::string_view code;
  std::string_view details;
  std::string_view uncertainty;
  std::string_view steps;
  bool decisionRequired;
};

std::vector<EvidenceCase> evidenceCases() {
  using K = BrowserProgramResource;
  std::vector<EvidenceCase> cases = {
      {ProgramFailure::mcpProtocolViolation("bad line"), "mcpProtocolViolation", R"({"evidence":"bad line"})", kNone, kNone, false},
      {ProgramFailure::mcpWriteFailed(32), "mcpWriteFailed", R"({"systemCode":32})", kNone, kNone, false},
      {ProgramFailure::resourceLimit(K::workerFrames, 128), "resourceLimit", R"({"maximum":128,"resource":"workerFrames"})", kNone, kNone, false},
      {ProgramFailure::workerLaunchFailed("spawn"), "workerLaunchFailed", R"({"evidence":"spawn"})", kNone, kNone, false},
      {ProgramFailure::workerProtocolViolation("frame"), "workerProtocolViolation", R"({"evidence":"frame"})", kNone, kNone, false},
      {ProgramFailure::workerExited(3), "workerExited", R"({"status":3})", kNone, kNone, false},
      {ProgramFailure::workerTerminated(9), "workerTerminated", R"({"signal":9})", kWorkerEnded, kNone, false},
      {ProgramFailure::workerEvaluationFailed("boom"), "workerEvaluationFailed", R"({"evidence":"boom"})", kNone, kNone, false},
      {ProgramFailure::workerMemoryLimitExceeded(300000000), "workerMemoryLimitExceeded", R"({"maximumBytes":268435456,"observedBytes":300000000})", kWorkerEnded, kNone, false},
      {ProgramFailure::browserMethodUnavailable("browser.x"), "browserMethodUnavailable", R"({"method":"browser.x"})", kNone, kNone, false},
      {ProgramFailure::zurireviAPIError("E", "m"), "zurireviAPIError", R"({"code":"E","message":"m"})", kNone, kNone, false},
      {ProgramFailure::zurireviResponseInvalid("tabs.get", "shape"), "zurireviResponseInvalid", R"({"evidence":"shape","method":"tabs.get"})", kNone, kNone, false},
      {ProgramFailure::tabNewFailed(BrowserTabNewFailureKind::verificationFailed, "ev", true, kEvidenceTarget), "tabNewFailed",
       R"({"createDispatched":true,"createdTarget":$T,"evidence":"ev","kind":"verificationFailed","outcomeCertain":false})",
       R"(["Chrome returned a created tab, but its exact terminal active, pinned, window, or URL state could not be proven. No cleanup or retry was attempted."])", kTabs, true},
      {ProgramFailure::tabCloseFailed(BrowserTabCloseFailureKind::targetTabInvalid, "ev", false), "tabCloseFailed",
       R"({"closeDispatched":false,"evidence":"ev","kind":"targetTabInvalid","outcomeCertain":true})", kNone, kTabs, true},
      {ProgramFailure::browserDownloadFailed(BrowserDownloadFailureKind::timedOutAfterStart, "ev", kEvidenceTarget, true, 41), "browserDownloadFailed",
       R"({"downloadId":41,"downloadStarted":true,"evidence":"ev","kind":"timedOutAfterStart","outcomeCertain":false,"target":$T})",
       R"(["Chrome started the exact observed download, but its terminal file state could not be proven. Do not trigger the same download again automatically."])",
       R"(["browser.downloads.waitFor","browser.tabs.list"])", true},
      {ProgramFailure::browserFileUploadFailed(BrowserFileUploadFailureKind::uploadDispatchFailed, "ev", kEvidenceTarget, false), "browserFileUploadFailed",
       R"({"evidence":"ev","fileInputDispatched":false,"kind":"uploadDispatchFailed","outcomeCertain":true,"target":$T})", kNone,
       R"(["browser.page.waitForFileChooser","browser.page.inspect"])", true},
      {ProgramFailure::browserDialogFailed(BrowserDialogFailureKind::observationUnavailable, "ev", kEvidenceTarget, false), "browserDialogFailed",
       R"({"evidence":"ev","kind":"observationUnavailable","outcomeCertain":true,"responseDispatched":false,"target":$T})",
       R"(["The exact Tab observer started during this request, so it cannot prove whether a JavaScript modal was already open before observation began."])",
       R"(["browser.page.getJsDialog","browser.tabs.list","browser.page.inspect"])", true},
      {ProgramFailure::browserCommandDeadlineExceeded("Page.navigate"), "browserCommandDeadlineExceeded", R"({"operation":"Page.navigate"})", kNone, kInspect, true},
      {ProgramFailure::browserCommandInterrupted("Input.dispatchKeyEvent", "Page.javascriptDialogOpening"), "browserCommandInterrupted",
       R"({"dispatched":true,"event":"Page.javascriptDialogOpening","operation":"Input.dispatchKeyEvent","outcomeCertain":false})",
       R"(["The browser command was left in flight after the armed dialog observer received its opening event."])", kNone, false},
      {ProgramFailure::tabNotFound("API_ERROR", "no tab"), "tabNotFound", R"({"zurireviCode":"API_ERROR","zurireviMessage":"no tab"})", kNone, kInventory, true},
      {ProgramFailure::debuggerAlreadyAttached("BUSY", "m"), "debuggerAlreadyAttached", R"({"zurireviCode":"BUSY","zurireviMessage":"m"})", kNone, kNone, false},
      {ProgramFailure::debuggerAttachFailed("X", "m"), "debuggerAttachFailed", R"({"zurireviCode":"X","zurireviMessage":"m"})", kNone, kNone, false},
      {ProgramFailure::debuggerPreparationCleanupFailed(testJSON(R"({"p":1})"), testJSON(R"(["c"])")), "debuggerPreparationCleanupFailed",
       R"({"cleanupFailure":["c"],"inputDispatched":false,"primaryFailure":{"p":1}})", kNone, kNone, true},
      {ProgramFailure::debuggerCommandFailed("DOM.focus", "E", "m"), "debuggerCommandFailed", R"({"command":"DOM.focus","zurireviCode":"E","zurireviMessage":"m"})", kNone, kNone, false},
      {ProgramFailure::debuggerDetachFailed("E", "m"), "debuggerDetachFailed", R"({"zurireviCode":"E","zurireviMessage":"m"})", kNone, kNone, false},
      {ProgramFailure::pageInspectionCleanupFailed("p", "browserProgram.bridgeDisconnected", "gone"), "pageInspectionCleanupFailed",
       R"({"detachZurireviCode":"browserProgram.bridgeDisconnected","detachZurireviMessage":"gone","primaryFailure":"p"})", kNone, kInventory, true},
      {ProgramFailure::pageVisibleTextCleanupFailed("p", "E", "m"), "pageVisibleTextCleanupFailed",
       R"({"detachZurireviCode":"E","detachZurireviMessage":"m","primaryFailure":"p"})", kNone, kInspect, true},
      {ProgramFailure::pageScreenshotCleanupFailed("p", "E", "m"), "pageScreenshotCleanupFailed",
       R"({"detachZurireviCode":"E","detachZurireviMessage":"m","primaryFailure":"p"})", kNone, kInspect, true},
      {ProgramFailure::pageWaitCleanupFailed("p", "browserProgram.bridgeDisconnected", "m"), "pageWaitCleanupFailed",
       R"({"detachZurireviCode":"browserProgram.bridgeDisconnected","detachZurireviMessage":"m","primaryFailure":"p"})", kNone, kInventory, true},
      {ProgramFailure::pageWaitSubscriptionCleanupFailed("p", "browserProgram.bridgeDisconnected", "m"), "pageWaitSubscriptionCleanupFailed",
       R"({"primaryFailure":"p","unsubscribeFailure":"browserProgram.bridgeDisconnected","unsubscribeMessage":"m"})", kNone, kInspect, true},
      {ProgramFailure::pageWaitObjectCleanupFailed("p", "E", "m"), "pageWaitObjectCleanupFailed",
       R"({"primaryFailure":"p","releaseFailure":"E","releaseMessage":"m"})", kNone, kInspect, true},
      {ProgramFailure::pageScreenshotInvalid("png"), "pageScreenshotInvalid", R"({"evidence":"png"})", kNone, kNone, false},
      {ProgramFailure::screenshotLimitExceeded(5000, 4000), "screenshotLimitExceeded",
       R"({"maximumBytes":4000,"observedBytes":5000,"resource":"pageScreenshotBytes"})", kNone, kNone, false},
      {ProgramFailure::targetClosed("TARGET_GONE", "m"), "targetClosed", R"({"zurireviCode":"TARGET_GONE","zurireviMessage":"m"})", kNone, kInventory, true},
      {ProgramFailure::pageInspectionDocumentChanged(BrowserDocumentIdentityCheckStage::domSnapshotProjection,
                                              {BrowserDocumentIdentityField::loaderID, BrowserDocumentIdentityField::url}),
       "documentChanged", R"({"changedFields":["loaderId","url"],"stage":"domSnapshotProjection"})", kNone, kPageState, true},
      {ProgramFailure::pageWaitTimedOut("text", "visible", 3000, "hidden"), "pageWaitTimedOut",
       R"({"conditionKind":"text","desiredState":"visible","lastObservedState":"hidden","timeoutMilliseconds":3000})", kNone,
       R"(["browser.page.visibleText","browser.page.inspect","browser.tabs.list"])", true},
      {ProgramFailure::pageWaitObservationInvalid("e"), "pageWaitObservationInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {ProgramFailure::browserSetupResponseInvalid("e", -32603, "internal"), "browserSetupResponseInvalid",
       R"({"evidence":"e","rpcCode":-32603,"rpcMessage":"internal"})", kNone, kNone, false},
      {ProgramFailure::browserSetupDeclined(BrowserProgramConnectionSetupTargetScope::sourceChrome, "d"), "browserSetupDeclined",
       R"({"connectionObserved":false,"dispatched":false,"operationDigest":"d","outcomeCertain":true,"targetScope":"source_chrome"})", kNone, kSetup, true},
      {ProgramFailure::browserSetupCancelled(BrowserProgramConnectionSetupTargetScope::general, "d"), "browserSetupCancelled",
       R"({"connectionObserved":false,"dispatched":false,"operationDigest":"d","outcomeCertain":true,"targetScope":"general"})", kNone, kSetup, true},
      {ProgramFailure::browserSetupConnectionNotObserved(BrowserProgramConnectionSetupTargetScope::general, "d", "inv"), "browserSetupConnectionNotObserved",
       R"({"connectionInventoryDigest":"inv","connectionObserved":false,"dispatched":false,"operationDigest":"d","outcomeCertain":true,"targetScope":"general"})", kNone, kSetup, true},
      {ProgramFailure::fileResolutionResponseInvalid("e"), "fileResolutionResponseInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {ProgramFailure::fileResolutionDeclined("browser.fileChooser.setFiles", "d", kEvidenceTarget), "fileResolutionDeclined",
       R"({"dispatched":false,"method":"browser.fileChooser.setFiles","operationDigest":"d","outcomeCertain":true,"target":$T})", kNone, kStop, true},
      {ProgramFailure::fileResolutionCancelled("browser.fileChooser.setFiles", "d", kEvidenceTarget), "fileResolutionCancelled",
       R"({"dispatched":false,"method":"browser.fileChooser.setFiles","operationDigest":"d","outcomeCertain":true,"target":$T})", kNone, kStop, true},
      {ProgramFailure::actionApprovalResponseInvalid("e"), "actionApprovalResponseInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {ProgramFailure::actionApprovalDeclined("browser.page.click", "d", kEvidenceTarget), "actionApprovalDeclined",
       R"({"dispatched":false,"method":"browser.page.click","operationDigest":"d","outcomeCertain":true,"target":$T})", kNone, kStop, false},
      {ProgramFailure::actionApprovalCancelled("browser.page.click", "d", kEvidenceTarget), "actionApprovalCancelled",
       R"({"dispatched":false,"method":"browser.page.click","operationDigest":"d","outcomeCertain":true,"target":$T})", kNone, kStop, false},
      {ProgramFailure::actionApprovalStale("browser.page.click", "d", "document", kEvidenceTarget), "actionApprovalStale",
       R"({"dispatched":false,"method":"browser.page.click","operationDigest":"d","outcomeCertain":true,"staleReason":"document","target":$T})", kNone, kInventory, true},
      {ProgramFailure::pageHistoryUnavailable("back", 0, 1), "pageHistoryUnavailable",
       R"({"currentIndex":0,"direction":"back","dispatched":false,"entryCount":1,"outcomeCertain":true})", kNone, kNone, false},
      {ProgramFailure::pageHistoryObservationInvalid("e"), "pageHistoryObservationInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {ProgramFailure::pageHistoryDestinationUnsupported("forward", "chrome://x"), "pageHistoryDestinationUnsupported",
       R"({"direction":"forward","dispatched":false,"outcomeCertain":true,"url":"chrome://x"})", kNone, kNone, false},
      {ProgramFailure::pageReloadSourceUnsupported("file:///x"), "pageReloadSourceUnsupported",
       R"({"dispatched":false,"outcomeCertain":true,"url":"file:///x"})", kNone, kNone, false},
      {ProgramFailure::pageClickFailed(BrowserPageClickFailureKind::noClickablePoint, "e", true, false), "pageClickFailed",
       R"({"evidence":"e","inputDispatched":false,"kind":"noClickablePoint","outcomeCertain":true,"pageMayHaveScrolled":true})", kNone,
       R"(["browser.page.inspect","browser.page.screenshot"])", true},
      {ProgramFailure::pageScrollFailed(BrowserPageScrollFailureKind::noScrollPoint, "e", true, true, false), "pageScrollFailed",
       R"({"evidence":"e","kind":"noScrollPoint","outcomeCertain":true,"pageMayHaveScrolled":true,"pointerMoveDispatched":true,"wheelDispatched":false})", kNone, kPageAction, true},
      {ProgramFailure::pagePointerMoveFailed(BrowserPagePointerMoveFailureKind::geometryInvalid, "e", false), "pagePointerMoveFailed",
       R"({"evidence":"e","kind":"geometryInvalid","outcomeCertain":true,"pointerMoveDispatched":false})", kNone, kPageAction, true},
      {ProgramFailure::pagePressFailed(BrowserPagePressFailureKind::focusDispatchFailed, "e", false, false), "pagePressFailed",
       R"({"evidence":"e","keyDownDispatched":false,"keyUpDispatched":false,"kind":"focusDispatchFailed","outcomeCertain":false})",
       R"(["DOM.focus was dispatched for the approved element, but its terminal focus result could not be proven. Keyboard input was not dispatched."])", kPageAction, true},
      {ProgramFailure::pageFillFailed(BrowserPageFillFailureKind::selectionFailed, "e", false), "pageFillFailed",
       R"({"evidence":"e","inputDispatched":false,"kind":"selectionFailed","outcomeCertain":false})",
       R"(["The exact element selection could not be proven. Text input was not dispatched."])", kPageAction, true},
      {ProgramFailure::pageSelectFailed(BrowserPageSelectFailureKind::selectionVerificationFailed, "e", true, true, false), "pageSelectFailed",
       R"({"changeEventDispatched":false,"evidence":"e","inputEventDispatched":true,"kind":"selectionVerificationFailed","outcomeCertain":false,"selectionDispatched":true})",
       R"(["The select mutation or its input/change events were dispatched, but the exact terminal selection could not be proven."])", kPageAction, true},
      {ProgramFailure::locatorResolutionFailed("browser.page.click", BrowserLocatorResolutionFailureKind::strictMatchViolation, "e", kEvidenceTarget), "locatorResolutionFailed",
       R"({"evidence":"e","inputDispatched":false,"kind":"strictMatchViolation","method":"browser.page.click","outcomeCertain":true,"target":$T})", kNone, kPageAction, true},
      {ProgramFailure::pageSetCheckedFailed(BrowserPageSetCheckedFailureKind::checkedStateVerificationFailed, "e", false, true), "pageSetCheckedFailed",
       R"({"evidence":"e","inputDispatched":true,"kind":"checkedStateVerificationFailed","outcomeCertain":true,"pageMayHaveScrolled":false})",
       R"(["One left click was dispatched, but the exact control did not reach the requested checked state."])", kPageAction, true},
      {ProgramFailure::pageHistoryCleanupFailed("p", "E", "m"), "pageHistoryCleanupFailed",
       R"({"detachZurireviCode":"E","detachZurireviMessage":"m","dispatched":false,"primaryFailure":"p"})", kNone, kInspect, true},
      {ProgramFailure::pageNavigationRejected("https://a.test/", "net::ERR_NAME_NOT_RESOLVED"), "pageNavigationRejected",
       R"({"dispatched":true,"errorText":"net::ERR_NAME_NOT_RESOLVED","outcomeCertain":true,"url":"https://a.test/"})", kNone, kNone, false},
      {ProgramFailure::pageNavigationBlocked("u"), "pageNavigationBlocked", R"({"dispatched":true,"outcomeCertain":true,"url":"u"})", kNone, kNone, false},
      {ProgramFailure::pageNavigationBecameDownload("u"), "pageNavigationBecameDownload", R"({"dispatched":true,"outcomeCertain":true,"url":"u"})",
       R"(["Chrome converted the navigation into a download; no page document became available."])", kNavigation, true},
      {ProgramFailure::pageNavigationTimedOut("u", 30000, "loading"), "pageNavigationTimedOut",
       R"({"dispatched":true,"lastObservedState":"loading","outcomeCertain":false,"timeoutMilliseconds":30000,"url":"u"})",
       R"(["Page.navigate was dispatched, but the fixed Vaded-aligned load completion boundary was not observed."])", kNavigation, true},
      {ProgramFailure::pageNavigationObservationInvalid("e"), "pageNavigationObservationInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {ProgramFailure::pageNavigationCleanupFailed("p", "E", "m"), "pageNavigationCleanupFailed",
       R"({"detachZurireviCode":"E","detachZurireviMessage":"m","dispatched":true,"primaryFailure":"p"})",
       R"(["The navigation path reached browser dispatch, but its debugger cleanup also failed."])", kNavigation, true},
      {ProgramFailure::pageNavigationSubscriptionCleanupFailed("p", "E", "m"), "pageNavigationSubscriptionCleanupFailed",
       R"({"dispatched":true,"primaryFailure":"p","unsubscribeFailure":"E","unsubscribeMessage":"m"})",
       R"(["The navigation path reached browser dispatch, but its debugger cleanup also failed."])", kNavigation, true},
      {ProgramFailure::outcomeUnknownAfterDispatch("browser.page.navigate", "d", "browserProgram.bridgeDisconnected", kEvidenceTarget), "outcomeUnknownAfterDispatch",
       R"({"dispatched":true,"evidence":"browserProgram.bridgeDisconnected","method":"browser.page.navigate","operationDigest":"d","outcomeCertain":false,"target":$T})",
       R"(["The browser action was dispatched, but its terminal Chrome outcome could not be proven."])", kNavigation, true},
      {ProgramFailure::snapshotNotFound("s1"), "snapshotNotFound", R"({"snapshotId":"s1"})", kNone, kPageState, true},
      {ProgramFailure::stalePageReference("r"), "stalePageReference", R"({"evidence":"r"})", kNone, kPageState, true},
      {ProgramFailure::elementNotFound("e12"), "elementNotFound", R"({"elementRef":"e12"})", kNone, kPageState, true},
      {ProgramFailure::pageSnapshotInvalid("dom", "e"), "pageSnapshotInvalid", R"({"component":"dom","evidence":"e"})", kNone, kNone, false},
      {ProgramFailure::discoveryDirectoryInvalid("/home/u/records", "mode"), "discoveryDirectoryInvalid", R"({"evidence":"mode"})", kNone, kStop, true},
      {ProgramFailure::discoveryRecordInvalid("/home/u/records/a.json", "shape"), "discoveryRecordInvalid", R"({"evidence":"shape"})", kNone, kStop, true},
      {ProgramFailure::instanceInventoryLimitExceeded(64), "instanceInventoryLimitExceeded", R"({"maximum":64})", kNone, kStop, true},
      {ProgramFailure::socketPathInvalid("/a/very/long/path"), "socketPathInvalid", "{}", kNone, kNone, false},
      {ProgramFailure::socketOperationFailed("connect", 111), "socketOperationFailed", R"({"operation":"connect","systemCode":111})", kNone, kNone, false},
      {ProgramFailure::peerCredentialUnavailable(100), "peerCredentialUnavailable", R"({"systemCode":100})", kNone, kNone, false},
      {ProgramFailure::peerIdentityMismatch("uid"), "peerIdentityMismatch", R"({"evidence":"uid"})", kNone, kNone, false},
      {ProgramFailure::peerSignatureUnavailable(-1), "peerSignatureUnavailable", R"({"systemCode":-1})", kNone, kNone, false},
      {ProgramFailure::peerRequirementInvalid(-2), "peerRequirementInvalid", R"({"systemCode":-2})", kNone, kNone, false},
      {ProgramFailure::peerSignatureInvalid(-3), "peerSignatureInvalid", R"({"systemCode":-3})", kNone, kNone, false},
      {ProgramFailure::peerSigningInformationInvalid(0), "peerSigningInformationInvalid", R"({"systemCode":0})", kNone, kNone, false},
      {ProgramFailure::bridgeHandshakeInvalid("hello"), "bridgeHandshakeInvalid", R"({"evidence":"hello"})", kNone, kNone, false},
      {ProgramFailure::invalidArguments(), "invalidArguments", "{}", kNone, kNone, false},
      {ProgramFailure::programCancelled(), "programCancelled", "{}", kNone, kNone, false},
      {ProgramFailure::workerDeadlineExceeded(), "workerDeadlineExceeded", "{}", kWorkerEnded, kNone, false},
      {ProgramFailure::documentChanged(), "documentChanged", "{}", kNone, kPageState, true},
      {ProgramFailure::formElicitationUnsupported(), "formElicitationUnsupported", "{}", kNone, kNone, false},
      {ProgramFailure::referenceTargetMismatch(), "referenceTargetMismatch", "{}", kNone, kPageState, true},
      {ProgramFailure::peerHardenedRuntimeMissing(), "peerHardenedRuntimeMissing", "{}", kNone, kNone, false},
      {ProgramFailure::bridgeDisconnected(), "bridgeDisconnected", "{}", kNone, kInventory, true},
      {ProgramFailure::cancellationDeliveryUnsupported(), "cancellationDeliveryUnsupported", "{}",
       R"(["The fixed app-server did not deliver Turn cancellation to this MCP request."])", kNone, false},
  };
  // The codes without a case of their own carry the plain evidence of their code.
  for (const std::string_view code : forwardedBrowserFailureCodes()) {
    cases.push_back({ProgramFailure::forwarded(std::string(code)), code.substr(std::string_view("browserProgram.").size()), "{}",
                     kNone, kNone, false});
  }
  return cases;
}

std::string expectedEvidence(const EvidenceCase& expected) {
  return "{\"availableNextSteps\":" + std::string(expected.steps) +
         ",\"decisionRequired\":" + (expected.decisionRequired ? "true" : "false") +
         ",\"details\":" + withTarget(expected.details) + ",\"reason\":\"browserProgram." + std::string(expected.code) +
         "\",\"status\":\"failed\",\"uncertainty\":" + std::string(expected.uncertainty) + "}";
}

TEST(BrowserProgramFailureEvidence, EveryCodeHasItsEvidenceObject) {
  std::set<std::string> codes;
  for (const auto& expected : evidenceCases()) {
    const std::string code = "browserProgram." + std::string(expected.code);
    SCOPED_TRACE(code);
    EXPECT_EQ(expected.failure.code(), code);
    codes.insert(expected.failure.code());
    // Written as the model receives it, so a member with another key, case or value fails.
    EXPECT_EQ(encodedData(expected.failure.evidenceJSON()), encodedData(testJSON(expectedEvidence(expected))));
    // A forwarded failure's own details name its code; the evidence it arrived with is not copied.
    const bool forwarded = expected.failure.kind() == ProgramFailure::Case::forwardedBrowserFailure;
    EXPECT_EQ(expected.failure.detailsJSON(),
              forwarded ? BrowserProgramJSONValue(foundation::JsonObject{{"code", code}}) : testJSON(withTarget(expected.details)));
    EXPECT_EQ(expected.failure.decisionRequired(), expected.decisionRequired);
  }
  EXPECT_EQ(codes.size(), 108U);
}

TEST(BrowserProgramFailureEvidence, TheTableHoldsEveryCase) {
  std::set<ProgramFailure::Case> covered;
  for (const auto& expected : evidenceCases()) covered.insert(expected.failure.kind());
  for (const auto kind : foundation::allCases<ProgramFailure::Case>()) {
    if (kind == ProgramFailure::Case::contextualFailure) continue;
    EXPECT_TRUE(covered.contains(kind)) << foundation::caseName(kind);
  }
}

}  // namespace failure_evidence_test
}  // namespace browser_provider
