// Every code the provider reports, each with the evidence object the model receives for it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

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
  Failure failure;
  std::string_view code;
  std::string_view details;
  std::string_view uncertainty;
  std::string_view steps;
  bool decisionRequired;
};

std::vector<EvidenceCase> evidenceCases() {
  using K = BrowserProgramResource;
  std::vector<EvidenceCase> cases = {
      {Failure::mcpProtocolViolation("bad line"), "mcpProtocolViolation", R"({"evidence":"bad line"})", kNone, kNone, false},
      {Failure::mcpWriteFailed(32), "mcpWriteFailed", R"({"systemCode":32})", kNone, kNone, false},
      {Failure::resourceLimit(K::workerFrames, 128), "resourceLimit", R"({"maximum":128,"resource":"workerFrames"})", kNone, kNone, false},
      {Failure::workerLaunchFailed("spawn"), "workerLaunchFailed", R"({"evidence":"spawn"})", kNone, kNone, false},
      {Failure::workerProtocolViolation("frame"), "workerProtocolViolation", R"({"evidence":"frame"})", kNone, kNone, false},
      {Failure::workerExited(3), "workerExited", R"({"status":3})", kNone, kNone, false},
      {Failure::workerTerminated(9), "workerTerminated", R"({"signal":9})", kWorkerEnded, kNone, false},
      {Failure::workerEvaluationFailed("boom"), "workerEvaluationFailed", R"({"evidence":"boom"})", kNone, kNone, false},
      {Failure::workerMemoryLimitExceeded(300000000), "workerMemoryLimitExceeded", R"({"maximumBytes":268435456,"observedBytes":300000000})", kWorkerEnded, kNone, false},
      {Failure::browserMethodUnavailable("browser.x"), "browserMethodUnavailable", R"({"method":"browser.x"})", kNone, kNone, false},
      {Failure::zurireviAPIError("E", "m"), "zurireviAPIError", R"({"code":"E","message":"m"})", kNone, kNone, false},
      {Failure::zurireviResponseInvalid("tabs.get", "shape"), "zurireviResponseInvalid", R"({"evidence":"shape","method":"tabs.get"})", kNone, kNone, false},
      {Failure::tabNewFailed(BrowserTabNewFailureKind::verificationFailed, "ev", true, kEvidenceTarget), "tabNewFailed",
       R"({"createDispatched":true,"createdTarget":$T,"evidence":"ev","kind":"verificationFailed","outcomeCertain":false})",
       R"(["Chrome returned a created tab, but its exact terminal active, pinned, window, or URL state could not be proven. No cleanup or retry was attempted."])", kTabs, true},
      {Failure::tabCloseFailed(BrowserTabCloseFailureKind::targetTabInvalid, "ev", false), "tabCloseFailed",
       R"({"closeDispatched":false,"evidence":"ev","kind":"targetTabInvalid","outcomeCertain":true})", kNone, kTabs, true},
      {Failure::browserDownloadFailed(BrowserDownloadFailureKind::timedOutAfterStart, "ev", kEvidenceTarget, true, 41), "browserDownloadFailed",
       R"({"downloadId":41,"downloadStarted":true,"evidence":"ev","kind":"timedOutAfterStart","outcomeCertain":false,"target":$T})",
       R"(["Chrome started the exact observed download, but its terminal file state could not be proven. Do not trigger the same download again automatically."])",
       R"(["browser.downloads.waitFor","browser.tabs.list"])", true},
      {Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::uploadDispatchFailed, "ev", kEvidenceTarget, false), "browserFileUploadFailed",
       R"({"evidence":"ev","fileInputDispatched":false,"kind":"uploadDispatchFailed","outcomeCertain":true,"target":$T})", kNone,
       R"(["browser.page.waitForFileChooser","browser.page.inspect"])", true},
      {Failure::browserDialogFailed(BrowserDialogFailureKind::observationUnavailable, "ev", kEvidenceTarget, false), "browserDialogFailed",
       R"({"evidence":"ev","kind":"observationUnavailable","outcomeCertain":true,"responseDispatched":false,"target":$T})",
       R"(["The exact Tab observer started during this request, so it cannot prove whether a JavaScript modal was already open before observation began."])",
       R"(["browser.page.getJsDialog","browser.tabs.list","browser.page.inspect"])", true},
      {Failure::browserCommandDeadlineExceeded("Page.navigate"), "browserCommandDeadlineExceeded", R"({"operation":"Page.navigate"})", kNone, kInspect, true},
      {Failure::browserCommandInterrupted("Input.dispatchKeyEvent", "Page.javascriptDialogOpening"), "browserCommandInterrupted",
       R"({"dispatched":true,"event":"Page.javascriptDialogOpening","operation":"Input.dispatchKeyEvent","outcomeCertain":false})",
       R"(["The browser command was left in flight after the armed dialog observer received its opening event."])", kNone, false},
      {Failure::tabNotFound("API_ERROR", "no tab"), "tabNotFound", R"({"zurireviCode":"API_ERROR","zurireviMessage":"no tab"})", kNone, kInventory, true},
      {Failure::debuggerAlreadyAttached("BUSY", "m"), "debuggerAlreadyAttached", R"({"zurireviCode":"BUSY","zurireviMessage":"m"})", kNone, kNone, false},
      {Failure::debuggerAttachFailed("X", "m"), "debuggerAttachFailed", R"({"zurireviCode":"X","zurireviMessage":"m"})", kNone, kNone, false},
      {Failure::debuggerPreparationCleanupFailed(testJSON(R"({"p":1})"), testJSON(R"(["c"])")), "debuggerPreparationCleanupFailed",
       R"({"cleanupFailure":["c"],"inputDispatched":false,"primaryFailure":{"p":1}})", kNone, kNone, true},
      {Failure::debuggerCommandFailed("DOM.focus", "E", "m"), "debuggerCommandFailed", R"({"command":"DOM.focus","zurireviCode":"E","zurireviMessage":"m"})", kNone, kNone, false},
      {Failure::debuggerDetachFailed("E", "m"), "debuggerDetachFailed", R"({"zurireviCode":"E","zurireviMessage":"m"})", kNone, kNone, false},
      {Failure::pageInspectionCleanupFailed("p", "browserProgram.bridgeDisconnected", "gone"), "pageInspectionCleanupFailed",
       R"({"detachZurireviCode":"browserProgram.bridgeDisconnected","detachZurireviMessage":"gone","primaryFailure":"p"})", kNone, kInventory, true},
      {Failure::pageVisibleTextCleanupFailed("p", "E", "m"), "pageVisibleTextCleanupFailed",
       R"({"detachZurireviCode":"E","detachZurireviMessage":"m","primaryFailure":"p"})", kNone, kInspect, true},
      {Failure::pageScreenshotCleanupFailed("p", "E", "m"), "pageScreenshotCleanupFailed",
       R"({"detachZurireviCode":"E","detachZurireviMessage":"m","primaryFailure":"p"})", kNone, kInspect, true},
      {Failure::pageWaitCleanupFailed("p", "browserProgram.bridgeDisconnected", "m"), "pageWaitCleanupFailed",
       R"({"detachZurireviCode":"browserProgram.bridgeDisconnected","detachZurireviMessage":"m","primaryFailure":"p"})", kNone, kInventory, true},
      {Failure::pageWaitSubscriptionCleanupFailed("p", "browserProgram.bridgeDisconnected", "m"), "pageWaitSubscriptionCleanupFailed",
       R"({"primaryFailure":"p","unsubscribeFailure":"browserProgram.bridgeDisconnected","unsubscribeMessage":"m"})", kNone, kInspect, true},
      {Failure::pageWaitObjectCleanupFailed("p", "E", "m"), "pageWaitObjectCleanupFailed",
       R"({"primaryFailure":"p","releaseFailure":"E","releaseMessage":"m"})", kNone, kInspect, true},
      {Failure::pageScreenshotInvalid("png"), "pageScreenshotInvalid", R"({"evidence":"png"})", kNone, kNone, false},
      {Failure::screenshotLimitExceeded(5000, 4000), "screenshotLimitExceeded",
       R"({"maximumBytes":4000,"observedBytes":5000,"resource":"pageScreenshotBytes"})", kNone, kNone, false},
      {Failure::targetClosed("TARGET_GONE", "m"), "targetClosed", R"({"zurireviCode":"TARGET_GONE","zurireviMessage":"m"})", kNone, kInventory, true},
      {Failure::pageInspectionDocumentChanged(BrowserDocumentIdentityCheckStage::domSnapshotProjection,
                                              {BrowserDocumentIdentityField::loaderID, BrowserDocumentIdentityField::url}),
       "documentChanged", R"({"changedFields":["loaderId","url"],"stage":"domSnapshotProjection"})", kNone, kPageState, true},
      {Failure::pageWaitTimedOut("text", "visible", 3000, "hidden"), "pageWaitTimedOut",
       R"({"conditionKind":"text","desiredState":"visible","lastObservedState":"hidden","timeoutMilliseconds":3000})", kNone,
       R"(["browser.page.visibleText","browser.page.inspect","browser.tabs.list"])", true},
      {Failure::pageWaitObservationInvalid("e"), "pageWaitObservationInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {Failure::browserSetupResponseInvalid("e", -32603, "internal"), "browserSetupResponseInvalid",
       R"({"evidence":"e","rpcCode":-32603,"rpcMessage":"internal"})", kNone, kNone, false},
      {Failure::browserSetupDeclined(BrowserProgramConnectionSetupTargetScope::sourceChrome, "d"), "browserSetupDeclined",
       R"({"connectionObserved":false,"dispatched":false,"operationDigest":"d","outcomeCertain":true,"targetScope":"source_chrome"})", kNone, kSetup, true},
      {Failure::browserSetupCancelled(BrowserProgramConnectionSetupTargetScope::general, "d"), "browserSetupCancelled",
       R"({"connectionObserved":false,"dispatched":false,"operationDigest":"d","outcomeCertain":true,"targetScope":"general"})", kNone, kSetup, true},
      {Failure::browserSetupConnectionNotObserved(BrowserProgramConnectionSetupTargetScope::general, "d", "inv"), "browserSetupConnectionNotObserved",
       R"({"connectionInventoryDigest":"inv","connectionObserved":false,"dispatched":false,"operationDigest":"d","outcomeCertain":true,"targetScope":"general"})", kNone, kSetup, true},
      {Failure::fileResolutionResponseInvalid("e"), "fileResolutionResponseInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {Failure::fileResolutionDeclined("browser.fileChooser.setFiles", "d", kEvidenceTarget), "fileResolutionDeclined",
       R"({"dispatched":false,"method":"browser.fileChooser.setFiles","operationDigest":"d","outcomeCertain":true,"target":$T})", kNone, kStop, true},
      {Failure::fileResolutionCancelled("browser.fileChooser.setFiles", "d", kEvidenceTarget), "fileResolutionCancelled",
       R"({"dispatched":false,"method":"browser.fileChooser.setFiles","operationDigest":"d","outcomeCertain":true,"target":$T})", kNone, kStop, true},
      {Failure::actionApprovalResponseInvalid("e"), "actionApprovalResponseInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {Failure::actionApprovalDeclined("browser.page.click", "d", kEvidenceTarget), "actionApprovalDeclined",
       R"({"dispatched":false,"method":"browser.page.click","operationDigest":"d","outcomeCertain":true,"target":$T})", kNone, kStop, false},
      {Failure::actionApprovalCancelled("browser.page.click", "d", kEvidenceTarget), "actionApprovalCancelled",
       R"({"dispatched":false,"method":"browser.page.click","operationDigest":"d","outcomeCertain":true,"target":$T})", kNone, kStop, false},
      {Failure::actionApprovalStale("browser.page.click", "d", "document", kEvidenceTarget), "actionApprovalStale",
       R"({"dispatched":false,"method":"browser.page.click","operationDigest":"d","outcomeCertain":true,"staleReason":"document","target":$T})", kNone, kInventory, true},
      {Failure::pageHistoryUnavailable("back", 0, 1), "pageHistoryUnavailable",
       R"({"currentIndex":0,"direction":"back","dispatched":false,"entryCount":1,"outcomeCertain":true})", kNone, kNone, false},
      {Failure::pageHistoryObservationInvalid("e"), "pageHistoryObservationInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {Failure::pageHistoryDestinationUnsupported("forward", "chrome://x"), "pageHistoryDestinationUnsupported",
       R"({"direction":"forward","dispatched":false,"outcomeCertain":true,"url":"chrome://x"})", kNone, kNone, false},
      {Failure::pageReloadSourceUnsupported("file:///x"), "pageReloadSourceUnsupported",
       R"({"dispatched":false,"outcomeCertain":true,"url":"file:///x"})", kNone, kNone, false},
      {Failure::pageClickFailed(BrowserPageClickFailureKind::noClickablePoint, "e", true, false), "pageClickFailed",
       R"({"evidence":"e","inputDispatched":false,"kind":"noClickablePoint","outcomeCertain":true,"pageMayHaveScrolled":true})", kNone,
       R"(["browser.page.inspect","browser.page.screenshot"])", true},
      {Failure::pageScrollFailed(BrowserPageScrollFailureKind::noScrollPoint, "e", true, true, false), "pageScrollFailed",
       R"({"evidence":"e","kind":"noScrollPoint","outcomeCertain":true,"pageMayHaveScrolled":true,"pointerMoveDispatched":true,"wheelDispatched":false})", kNone, kPageAction, true},
      {Failure::pagePointerMoveFailed(BrowserPagePointerMoveFailureKind::geometryInvalid, "e", false), "pagePointerMoveFailed",
       R"({"evidence":"e","kind":"geometryInvalid","outcomeCertain":true,"pointerMoveDispatched":false})", kNone, kPageAction, true},
      {Failure::pagePressFailed(BrowserPagePressFailureKind::focusDispatchFailed, "e", false, false), "pagePressFailed",
       R"({"evidence":"e","keyDownDispatched":false,"keyUpDispatched":false,"kind":"focusDispatchFailed","outcomeCertain":false})",
       R"(["DOM.focus was dispatched for the approved element, but its terminal focus result could not be proven. Keyboard input was not dispatched."])", kPageAction, true},
      {Failure::pageFillFailed(BrowserPageFillFailureKind::selectionFailed, "e", false), "pageFillFailed",
       R"({"evidence":"e","inputDispatched":false,"kind":"selectionFailed","outcomeCertain":false})",
       R"(["The exact element selection could not be proven. Text input was not dispatched."])", kPageAction, true},
      {Failure::pageSelectFailed(BrowserPageSelectFailureKind::selectionVerificationFailed, "e", true, true, false), "pageSelectFailed",
       R"({"changeEventDispatched":false,"evidence":"e","inputEventDispatched":true,"kind":"selectionVerificationFailed","outcomeCertain":false,"selectionDispatched":true})",
       R"(["The select mutation or its input/change events were dispatched, but the exact terminal selection could not be proven."])", kPageAction, true},
      {Failure::locatorResolutionFailed("browser.page.click", BrowserLocatorResolutionFailureKind::strictMatchViolation, "e", kEvidenceTarget), "locatorResolutionFailed",
       R"({"evidence":"e","inputDispatched":false,"kind":"strictMatchViolation","method":"browser.page.click","outcomeCertain":true,"target":$T})", kNone, kPageAction, true},
      {Failure::pageSetCheckedFailed(BrowserPageSetCheckedFailureKind::checkedStateVerificationFailed, "e", false, true), "pageSetCheckedFailed",
       R"({"evidence":"e","inputDispatched":true,"kind":"checkedStateVerificationFailed","outcomeCertain":true,"pageMayHaveScrolled":false})",
       R"(["One left click was dispatched, but the exact control did not reach the requested checked state."])", kPageAction, true},
      {Failure::pageHistoryCleanupFailed("p", "E", "m"), "pageHistoryCleanupFailed",
       R"({"detachZurireviCode":"E","detachZurireviMessage":"m","dispatched":false,"primaryFailure":"p"})", kNone, kInspect, true},
      {Failure::pageNavigationRejected("https://a.test/", "net::ERR_NAME_NOT_RESOLVED"), "pageNavigationRejected",
       R"({"dispatched":true,"errorText":"net::ERR_NAME_NOT_RESOLVED","outcomeCertain":true,"url":"https://a.test/"})", kNone, kNone, false},
      {Failure::pageNavigationBlocked("u"), "pageNavigationBlocked", R"({"dispatched":true,"outcomeCertain":true,"url":"u"})", kNone, kNone, false},
      {Failure::pageNavigationBecameDownload("u"), "pageNavigationBecameDownload", R"({"dispatched":true,"outcomeCertain":true,"url":"u"})",
       R"(["Chrome converted the navigation into a download; no page document became available."])", kNavigation, true},
      {Failure::pageNavigationTimedOut("u", 30000, "loading"), "pageNavigationTimedOut",
       R"({"dispatched":true,"lastObservedState":"loading","outcomeCertain":false,"timeoutMilliseconds":30000,"url":"u"})",
       R"(["Page.navigate was dispatched, but the fixed Vaded-aligned load completion boundary was not observed."])", kNavigation, true},
      {Failure::pageNavigationObservationInvalid("e"), "pageNavigationObservationInvalid", R"({"evidence":"e"})", kNone, kNone, false},
      {Failure::pageNavigationCleanupFailed("p", "E", "m"), "pageNavigationCleanupFailed",
       R"({"detachZurireviCode":"E","detachZurireviMessage":"m","dispatched":true,"primaryFailure":"p"})",
       R"(["The navigation path reached browser dispatch, but its debugger cleanup also failed."])", kNavigation, true},
      {Failure::pageNavigationSubscriptionCleanupFailed("p", "E", "m"), "pageNavigationSubscriptionCleanupFailed",
       R"({"dispatched":true,"primaryFailure":"p","unsubscribeFailure":"E","unsubscribeMessage":"m"})",
       R"(["The navigation path reached browser dispatch, but its debugger cleanup also failed."])", kNavigation, true},
      {Failure::outcomeUnknownAfterDispatch("browser.page.navigate", "d", "browserProgram.bridgeDisconnected", kEvidenceTarget), "outcomeUnknownAfterDispatch",
       R"({"dispatched":true,"evidence":"browserProgram.bridgeDisconnected","method":"browser.page.navigate","operationDigest":"d","outcomeCertain":false,"target":$T})",
       R"(["The browser action was dispatched, but its terminal Chrome outcome could not be proven."])", kNavigation, true},
      {Failure::snapshotNotFound("s1"), "snapshotNotFound", R"({"snapshotId":"s1"})", kNone, kPageState, true},
      {Failure::stalePageReference("r"), "stalePageReference", R"({"evidence":"r"})", kNone, kPageState, true},
      {Failure::elementNotFound("e12"), "elementNotFound", R"({"elementRef":"e12"})", kNone, kPageState, true},
      {Failure::pageSnapshotInvalid("dom", "e"), "pageSnapshotInvalid", R"({"component":"dom","evidence":"e"})", kNone, kNone, false},
      {Failure::discoveryDirectoryInvalid("/home/u/records", "mode"), "discoveryDirectoryInvalid", R"({"evidence":"mode"})", kNone, kStop, true},
      {Failure::discoveryRecordInvalid("/home/u/records/a.json", "shape"), "discoveryRecordInvalid", R"({"evidence":"shape"})", kNone, kStop, true},
      {Failure::instanceInventoryLimitExceeded(64), "instanceInventoryLimitExceeded", R"({"maximum":64})", kNone, kStop, true},
      {Failure::socketPathInvalid("/a/very/long/path"), "socketPathInvalid", "{}", kNone, kNone, false},
      {Failure::socketOperationFailed("connect", 111), "socketOperationFailed", R"({"operation":"connect","systemCode":111})", kNone, kNone, false},
      {Failure::peerCredentialUnavailable(100), "peerCredentialUnavailable", R"({"systemCode":100})", kNone, kNone, false},
      {Failure::peerIdentityMismatch("uid"), "peerIdentityMismatch", R"({"evidence":"uid"})", kNone, kNone, false},
      {Failure::peerSignatureUnavailable(-1), "peerSignatureUnavailable", R"({"systemCode":-1})", kNone, kNone, false},
      {Failure::peerRequirementInvalid(-2), "peerRequirementInvalid", R"({"systemCode":-2})", kNone, kNone, false},
      {Failure::peerSignatureInvalid(-3), "peerSignatureInvalid", R"({"systemCode":-3})", kNone, kNone, false},
      {Failure::peerSigningInformationInvalid(0), "peerSigningInformationInvalid", R"({"systemCode":0})", kNone, kNone, false},
      {Failure::bridgeHandshakeInvalid("hello"), "bridgeHandshakeInvalid", R"({"evidence":"hello"})", kNone, kNone, false},
      {Failure::invalidArguments(), "invalidArguments", "{}", kNone, kNone, false},
      {Failure::programCancelled(), "programCancelled", "{}", kNone, kNone, false},
      {Failure::workerDeadlineExceeded(), "workerDeadlineExceeded", "{}", kWorkerEnded, kNone, false},
      {Failure::documentChanged(), "documentChanged", "{}", kNone, kPageState, true},
      {Failure::formElicitationUnsupported(), "formElicitationUnsupported", "{}", kNone, kNone, false},
      {Failure::referenceTargetMismatch(), "referenceTargetMismatch", "{}", kNone, kPageState, true},
      {Failure::peerHardenedRuntimeMissing(), "peerHardenedRuntimeMissing", "{}", kNone, kNone, false},
      {Failure::bridgeDisconnected(), "bridgeDisconnected", "{}", kNone, kInventory, true},
      {Failure::cancellationDeliveryUnsupported(), "cancellationDeliveryUnsupported", "{}",
       R"(["The fixed app-server did not deliver Turn cancellation to this MCP request."])", kNone, false},
  };
  // The codes without a case of their own carry the plain evidence of their code.
  for (const std::string_view code : forwardedBrowserFailureCodes()) {
    cases.push_back({Failure::forwarded(std::string(code)), code.substr(std::string_view("browserProgram.").size()), "{}",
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
    const bool forwarded = expected.failure.kind() == Failure::Case::forwardedBrowserFailure;
    EXPECT_EQ(expected.failure.detailsJSON(),
              forwarded ? BrowserProgramJSONValue(foundation::JsonObject{{"code", code}}) : testJSON(withTarget(expected.details)));
    EXPECT_EQ(expected.failure.decisionRequired(), expected.decisionRequired);
  }
  EXPECT_EQ(codes.size(), 108U);
}

TEST(BrowserProgramFailureEvidence, TheTableHoldsEveryCase) {
  std::set<Failure::Case> covered;
  for (const auto& expected : evidenceCases()) covered.insert(expected.failure.kind());
  for (const auto kind : foundation::allCases<Failure::Case>()) {
    if (kind == Failure::Case::contextualFailure) continue;
    EXPECT_TRUE(covered.contains(kind)) << foundation::caseName(kind);
  }
}

}  // namespace
}  // namespace browser_provider
