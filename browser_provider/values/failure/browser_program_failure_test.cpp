#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/failure/step_failure.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>


namespace browser_provider {
// Named, so its helpers stay apart from other test files compiled in one batch.
namespace failure_test {

using ProgramFailure = BrowserProgramFailure;

const BrowserProgramJSONValue kTarget = testJSON(R"({"browserInstanceId":"b","connectionId":"c","tabId":7})");

ProgramFailure brokerSocketFailure(bool requestFullyWritten) {
  return ProgramFailure::withCleanupFailure(
      ProgramFailure::inConnectionBroker(ProgramFailure::socketOperationFailed("write", 32), "browser.tabs.list", requestFullyWritten),
      "close", ProgramFailure::bridgeDisconnected());
}

TEST(BrowserProgramFailure, WrappingKeepsTheCodeAndPredicatesReadTheChain) {
  struct Case {
    std::string_view name;
    ProgramFailure failure;
    std::string_view code;
    bool brokerFailure;
    bool fullyWritten;
    bool notFullyWritten;
  };
  const Case cases[] = {
      {"broker context, written", brokerSocketFailure(true), "browserProgram.socketOperationFailed", true, true, false},
      {"broker context, not written", brokerSocketFailure(false), "browserProgram.socketOperationFailed", true, false, true},
      {"bridge disconnected", ProgramFailure::bridgeDisconnected(), "browserProgram.bridgeDisconnected", false, true, false},
      {"tab not found", ProgramFailure::tabNotFound("API_ERROR", "m"), "browserProgram.tabNotFound", false, false, false},
      {"deadline", ProgramFailure::browserCommandDeadlineExceeded("x"), "browserProgram.browserCommandDeadlineExceeded", false, true,
       false},
      {"broker response", ProgramFailure::zurireviResponseInvalid("browser.connectionBroker", "e"),
       "browserProgram.zurireviResponseInvalid", true, true, false},
      {"page response", ProgramFailure::zurireviResponseInvalid("tabs.get", "e"), "browserProgram.zurireviResponseInvalid", false,
       true, false},
      {"forwarded from the broker",
       ProgramFailure::forwardedBrowserFailure("browserProgram.connectionNotCached",
                                        testJSON(R"({"details":{"failureScope":"connectionBroker"}})")),
       "browserProgram.connectionNotCached", true, false, false},
      {"cleanup around a page failure", ProgramFailure::withCleanupFailure(ProgramFailure::documentChanged(), "detach", ProgramFailure::invalidArguments()),
       "browserProgram.documentChanged", false, false, false},
      {"cleanup around a written broker deadline",
       ProgramFailure::withCleanupFailure(ProgramFailure::inConnectionBroker(ProgramFailure::browserCommandDeadlineExceeded("x"), "op", true), "s",
                                   ProgramFailure::invalidArguments()),
       "browserProgram.browserCommandDeadlineExceeded", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.failure.code(), c.code);
    EXPECT_EQ(c.failure.isConnectionBrokerFailure(), c.brokerFailure);
    EXPECT_EQ(c.failure.brokerRequestWasFullyWritten(), c.fullyWritten);
    EXPECT_EQ(c.failure.brokerRequestNotFullyWritten(), c.notFullyWritten);
  }
}

TEST(BrowserProgramFailure, ContextsFoldIntoTheCausesDetails) {
  const ProgramFailure wrapped = brokerSocketFailure(true);
  EXPECT_EQ(wrapped.detailsJSON(), testJSON(R"({"brokerOperation":"browser.tabs.list","cleanupFailures":[{"details":{},
      "reason":"browserProgram.bridgeDisconnected","stage":"close"}],"failureScope":"connectionBroker",
      "operation":"write","requestFullyWritten":true,"systemCode":32})"));
  // Only the details change: reason, uncertainty, steps and decision stay those of the cause.
  const BrowserProgramJSONValue evidence = wrapped.evidenceJSON();
  const BrowserProgramJSONValue causeEvidence = ProgramFailure::socketOperationFailed("write", 32).evidenceJSON();
  for (const std::string_view member : {"availableNextSteps", "decisionRequired", "reason", "status", "uncertainty"}) {
    EXPECT_EQ(BrowserProgramJSONValue(*evidence.find(member)), BrowserProgramJSONValue(*causeEvidence.find(member)))
        << member;
  }
  EXPECT_EQ(BrowserProgramJSONValue(*evidence.find("details")), wrapped.detailsJSON());
}

TEST(BrowserProgramFailure, CleanupContextsAccumulateInnerFirst) {
  const ProgramFailure inner = ProgramFailure::withCleanupFailure(ProgramFailure::targetClosed("TARGET_GONE", "m"), "detach",
                                                    ProgramFailure::debuggerDetachFailed("E", "gone"));
  const ProgramFailure outer = ProgramFailure::withCleanupFailure(inner, "unsubscribe", ProgramFailure::bridgeDisconnected());
  EXPECT_EQ(outer.detailsJSON(), testJSON(R"({"cleanupFailures":[
      {"details":{"zurireviCode":"E","zurireviMessage":"gone"},"reason":"browserProgram.debuggerDetachFailed","stage":"detach"},
      {"details":{},"reason":"browserProgram.bridgeDisconnected","stage":"unsubscribe"}],
      "zurireviCode":"TARGET_GONE","zurireviMessage":"m"})"));
  EXPECT_EQ(outer.availableNextSteps(), testJSON(R"(["browser.instances.list","browser.tabs.list"])"));
  EXPECT_TRUE(outer.decisionRequired());
}

TEST(BrowserProgramFailure, DeepChainsGiveTheirEvidenceInOnePass) {
  // Each layer reads the evidence of the layer inside once; reading it twice per layer doubles the work
  // with every layer, and a chain like this one would not finish.
  ProgramFailure chain = ProgramFailure::documentChanged();
  for (int layer = 0; layer < 64; ++layer) {
    chain = ProgramFailure::withCleanupFailure(chain, "stage " + std::to_string(layer), ProgramFailure::invalidArguments());
  }
  const BrowserProgramJSONValue evidence = chain.evidenceJSON();
  const auto& failures = *evidence.find("details")->find("cleanupFailures")->ifArray();
  ASSERT_EQ(failures.size(), 64U);
  EXPECT_EQ(*failures.front().findString("stage"), "stage 0");
  EXPECT_EQ(*failures.back().findString("stage"), "stage 63");
  EXPECT_EQ(*evidence.findString("reason"), "browserProgram.documentChanged");
}

TEST(BrowserProgramFailure, ContextAroundUnusualForwardedEvidenceStillGivesAnObject) {
  struct Case {
    std::string_view evidence;
    std::string_view details;
  };
  const Case cases[] = {
      {R"({"details":"text","reason":"browserProgram.unknownFailure"})",
       R"({"cleanupFailures":[{"details":{},"reason":"browserProgram.invalidArguments","stage":"s"}],"primaryFailureDetails":"text"})"},
      // No "details", or no object at all: the cause's own details, which name the forwarded code.
      {R"({"reason":"browserProgram.unknownFailure"})",
       R"({"cleanupFailures":[{"details":{},"reason":"browserProgram.invalidArguments","stage":"s"}],"code":"browserProgram.unknownFailure"})"},
      {R"(["not","an","object"])",
       R"({"cleanupFailures":[{"details":{},"reason":"browserProgram.invalidArguments","stage":"s"}],"code":"browserProgram.unknownFailure"})"},
      {R"({"details":{"cleanupFailures":"x","k":1}})",
       R"({"cleanupFailures":[{"details":{},"reason":"browserProgram.invalidArguments","stage":"s"}],"k":1})"},
  };
  for (const auto& c : cases) {
    const ProgramFailure cause = ProgramFailure::forwardedBrowserFailure("browserProgram.unknownFailure", testJSON(c.evidence));
    const ProgramFailure wrapped = ProgramFailure::withCleanupFailure(cause, "s", ProgramFailure::invalidArguments());
    EXPECT_EQ(wrapped.detailsJSON(), testJSON(c.details)) << c.evidence;
    EXPECT_NE(wrapped.evidenceJSON().ifObject(), nullptr) << c.evidence;
    EXPECT_EQ(wrapped.code(), "browserProgram.unknownFailure");
  }
  // A cleanup failure whose evidence carries "details" of any type is entered with that value.
  const ProgramFailure cleanupWithText =
      ProgramFailure::forwardedBrowserFailure("browserProgram.workerWriteFailed", testJSON(R"({"details":[1]})"));
  EXPECT_EQ(ProgramFailure::withCleanupFailure(ProgramFailure::invalidArguments(), "s", cleanupWithText).detailsJSON(),
            testJSON(R"({"cleanupFailures":[{"details":[1],"reason":"browserProgram.workerWriteFailed","stage":"s"}]})"));
}

TEST(BrowserProgramFailure, ForwardedEvidenceIsReturnedAsReceived) {
  const BrowserProgramJSONValue evidence = testJSON(R"({"availableNextSteps":["x"],"decisionRequired":true,"details":{"a":1},
      "reason":"browserProgram.sourceWindowUnavailable","status":"failed","uncertainty":[]})");
  const ProgramFailure failure = ProgramFailure::forwardedBrowserFailure("browserProgram.sourceWindowUnavailable", evidence);
  EXPECT_EQ(encodedData(failure.evidenceJSON()), encodedData(evidence));
  EXPECT_EQ(failure.code(), "browserProgram.sourceWindowUnavailable");
}

TEST(BrowserProgramFailure, TranslationsMapTheInnermostFailureAndKeepContexts) {
  const auto api = [](std::string code) { return ProgramFailure::zurireviAPIError(std::move(code), "m"); };
  struct Case {
    std::string_view name;
    ProgramFailure translated;
    ProgramFailure expected;
  };
  const Case cases[] = {
      {"tab identity, gone", api("TARGET_GONE").asTabIdentityFailure(), ProgramFailure::targetClosed("TARGET_GONE", "m")},
      {"tab identity, api error", api("API_ERROR").asTabIdentityFailure(), ProgramFailure::tabNotFound("API_ERROR", "m")},
      {"tab identity, other", api("BUSY").asTabIdentityFailure(), api("BUSY")},
      {"attach, busy", api("BUSY").asDebuggerAttachFailure(), ProgramFailure::debuggerAlreadyAttached("BUSY", "m")},
      {"attach, gone", api("TARGET_GONE").asDebuggerAttachFailure(), ProgramFailure::targetClosed("TARGET_GONE", "m")},
      {"attach, letter case differs", api("target_gone").asDebuggerAttachFailure(),
       ProgramFailure::debuggerAttachFailed("target_gone", "m")},
      {"attach, no extension error", ProgramFailure::bridgeDisconnected().asDebuggerAttachFailure(), ProgramFailure::bridgeDisconnected()},
      {"detach, gone", api("TARGET_GONE").asDebuggerDetachFailure(), ProgramFailure::targetClosed("TARGET_GONE", "m")},
      {"detach, other", api("NOT_ATTACHED").asDebuggerDetachFailure(), ProgramFailure::debuggerDetachFailed("NOT_ATTACHED", "m")},
      {"command, other", api("X").asDebuggerCommandFailure("DOM.focus"), ProgramFailure::debuggerCommandFailed("DOM.focus", "X", "m")},
      {"command, gone", api("TARGET_GONE").asDebuggerCommandFailure("DOM.focus"), ProgramFailure::targetClosed("TARGET_GONE", "m")},
      {"command, deadline renamed", ProgramFailure::browserCommandDeadlineExceeded("api:call").asDebuggerCommandFailure("DOM.focus"),
       ProgramFailure::browserCommandDeadlineExceeded("DOM.focus")},
      {"replace", ProgramFailure::debuggerDetachFailed("E", "m").replacingInnermostFailure(ProgramFailure::documentChanged()),
       ProgramFailure::documentChanged()},
      {"deadline", ProgramFailure::bridgeDisconnected().asCommandDeadlineExceeded("tabs.get"),
       ProgramFailure::browserCommandDeadlineExceeded("tabs.get")},
      {"inside contexts", ProgramFailure::inConnectionBroker(api("BUSY"), "op", true).asDebuggerAttachFailure(),
       ProgramFailure::inConnectionBroker(ProgramFailure::debuggerAlreadyAttached("BUSY", "m"), "op", true)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.translated, c.expected) << c.name;
}

TEST(BrowserProgramFailure, OutcomeUnknownNamesTheWholeFailuresCode) {
  const ProgramFailure broker = ProgramFailure::withCleanupFailure(
      ProgramFailure::inConnectionBroker(ProgramFailure::browserCommandInterrupted("Page.navigate", "dialog"), "op", true), "s",
      ProgramFailure::invalidArguments());
  const ProgramFailure translated = broker.asOutcomeUnknownAfterDispatch("browser.tabs.new", "digest", kTarget);
  const ProgramFailure& innermost = translated.innermostFailure();
  EXPECT_EQ(innermost, ProgramFailure::outcomeUnknownAfterDispatch("browser.tabs.new", "digest",
                                                            "browserProgram.browserCommandInterrupted", kTarget));
  EXPECT_TRUE(translated.isConnectionBrokerFailure());
  // The reason names the interruption: the dialog steps, not the window steps of "browser.tabs.new".
  EXPECT_EQ(translated.availableNextSteps(), testJSON(R"(["browser.page.getJsDialog","browser.tabs.list"])"));
  EXPECT_EQ(ProgramFailure::outcomeUnknownAfterDispatch("browser.tabs.close", "d", "x", kTarget).availableNextSteps(),
            testJSON(R"(["browser.windows.list","browser.tabs.list"])"));
}

TEST(BrowserProgramFailure, CancellationPassesEveryTranslation) {
  const ProgramFailure chain = ProgramFailure::withCleanupFailure(ProgramFailure::inConnectionBroker(ProgramFailure::programCancelled(), "op", true),
                                                    "s", ProgramFailure::invalidArguments());
  const ProgramFailure translations[] = {
      chain.asTabIdentityFailure(),
      chain.asDebuggerAttachFailure(),
      chain.asDebuggerDetachFailure(),
      chain.asDebuggerCommandFailure("DOM.focus"),
      chain.replacingInnermostFailure(ProgramFailure::documentChanged()),
      chain.asCommandDeadlineExceeded("op"),
      chain.asOutcomeUnknownAfterDispatch("browser.page.click", "d", kTarget),
      chain.mapInnermostFailure([](const ProgramFailure&) -> ProgramFailure {
        ADD_FAILURE() << "a cancellation reached a transformation";
        return ProgramFailure::invalidArguments();
      }),
  };
  for (const auto& translated : translations) EXPECT_EQ(translated, chain);
}

TEST(BrowserProgramFailure, EqualityComparesCasesPayloadsAndContexts) {
  EXPECT_EQ(brokerSocketFailure(true), brokerSocketFailure(true));
  EXPECT_NE(brokerSocketFailure(true), brokerSocketFailure(false));
  EXPECT_NE(ProgramFailure::tabNotFound("E", "m"), ProgramFailure::targetClosed("E", "m"));
  EXPECT_NE(ProgramFailure::pageInspectionDocumentChanged(BrowserDocumentIdentityCheckStage::captureBoundary, {}),
            ProgramFailure::documentChanged());
  EXPECT_NE(ProgramFailure::withCleanupFailure(ProgramFailure::documentChanged(), "s", ProgramFailure::invalidArguments()),
            ProgramFailure::withCleanupFailure(ProgramFailure::documentChanged(), "s", ProgramFailure::programCancelled()));
  // Targets compare as the provider's JSON values do.
  EXPECT_EQ(ProgramFailure::actionApprovalDeclined("m", "d", testJSON(R"({"t":"\u00e9"})")),
            ProgramFailure::actionApprovalDeclined("m", "d", testJSON(R"({"t":"e\u0301"})")));
}

TEST(BrowserProgramFailure, PayloadTextsAreCutToTheirFirstCharacters) {
  const std::string combining = [] {
    std::string text;
    for (int index = 0; index < 2048; ++index) text += "e\xcc\x81";
    return text;
  }();
  struct Case {
    std::string text;
    std::string evidence;
  };
  const Case cases[] = {
      {std::string(3000, 'a'), std::string(2048, 'a')},
      {std::string(2048, 'a'), std::string(2048, 'a')},
      {combining, combining},
      {combining + "tail", combining},
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},
  };
  for (const auto& c : cases) {
    const auto details = ProgramFailure::workerEvaluationFailed(c.text).detailsJSON();
    EXPECT_EQ(*details.findString("evidence"), c.evidence) << c.text.substr(0, 20);
    EXPECT_TRUE(encodedData(ProgramFailure::workerEvaluationFailed(c.text).evidenceJSON()).has_value());
  }
  // Texts of other members are bounded alike; JSON payloads are copied whole.
  const auto longTarget = BrowserProgramJSONValue(foundation::JsonObject{{"x", std::string(3000, 't')}});
  const auto details = ProgramFailure::locatorResolutionFailed(std::string(3000, 'm'), BrowserLocatorResolutionFailureKind::notFound,
                                                        "e", longTarget)
                           .detailsJSON();
  EXPECT_EQ(details.findString("method")->size(), 2048U);
  EXPECT_EQ(BrowserProgramJSONValue(*details.find("target")), longTarget);
}

TEST(BrowserProgramFailure, KindsAndFlagsDecideCertaintyAndStatements) {
  constexpr std::string_view kNoStatement;
  struct Case {
    std::string_view name;
    ProgramFailure failure;
    std::optional<bool> outcomeCertain;  // nothing where the details have no such member
    std::string_view statementStart;     // empty where the uncertainty is empty
  };
  const Case cases[] = {
      {"tab new, window not found",
       ProgramFailure::tabNewFailed(BrowserTabNewFailureKind::targetWindowNotFound, "e", false, std::nullopt), true,
       kNoStatement},
      {"tab new, returned tab invalid",
       ProgramFailure::tabNewFailed(BrowserTabNewFailureKind::returnedTabInvalid, "e", true, std::nullopt), false,
       "Chrome returned a created tab"},
      {"tab close, verification", ProgramFailure::tabCloseFailed(BrowserTabCloseFailureKind::verificationFailed, "e", true),
       false, "Chrome accepted the close request"},
      {"download, not started",
       ProgramFailure::browserDownloadFailed(BrowserDownloadFailureKind::timedOutBeforeStart, "e", kTarget, false,
                                             std::nullopt),
       true, kNoStatement},
      {"upload, dispatched",
       ProgramFailure::browserFileUploadFailed(BrowserFileUploadFailureKind::cleanupFailed, "e", kTarget, true), false,
       "The selected local files were dispatched"},
      {"dialog, dispatched",
       ProgramFailure::browserDialogFailed(BrowserDialogFailureKind::observationUnavailable, "e", kTarget, true), false,
       "The approved dialog response was dispatched"},
      {"dialog, binding invalid",
       ProgramFailure::browserDialogFailed(BrowserDialogFailureKind::bindingInvalid, "e", kTarget, false), true,
       "Dialog observation or handling failed."},
      {"press, object cleanup", ProgramFailure::pagePressFailed(BrowserPagePressFailureKind::objectCleanupFailed, "e", true, true),
       true, kNoStatement},
      {"fill, focus dispatch", ProgramFailure::pageFillFailed(BrowserPageFillFailureKind::focusDispatchFailed, "e", false),
       false, "DOM.focus was dispatched for the approved element, but its terminal focus result could not be proven. Text"},
      {"fill, value verification",
       ProgramFailure::pageFillFailed(BrowserPageFillFailureKind::valueVerificationFailed, "e", true), true, kNoStatement},
      {"select, option missing",
       ProgramFailure::pageSelectFailed(BrowserPageSelectFailureKind::optionNotFound, "e", false, false, false), true,
       kNoStatement},
      {"set checked, disabled",
       ProgramFailure::pageSetCheckedFailed(BrowserPageSetCheckedFailureKind::disabled, "e", false, false), true,
       kNoStatement},
      {"click, any kind", ProgramFailure::pageClickFailed(BrowserPageClickFailureKind::hitTargetMismatch, "e", true, true),
       true, kNoStatement},
      {"navigation rejected", ProgramFailure::pageNavigationRejected("u", "e"), true, kNoStatement},
      {"setup response without rpc", ProgramFailure::browserSetupResponseInvalid("e", std::nullopt, std::nullopt),
       std::nullopt, kNoStatement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BrowserProgramJSONValue details = c.failure.detailsJSON();
    const foundation::Json* certain = details.find("outcomeCertain");
    EXPECT_EQ(certain != nullptr ? std::optional<bool>(*certain->ifBool()) : std::nullopt, c.outcomeCertain);
    const BrowserProgramJSONValue uncertainty = c.failure.uncertainty();
    const auto& statements = *uncertainty.ifArray();
    if (c.statementStart.empty()) {
      EXPECT_TRUE(statements.empty());
    } else {
      ASSERT_EQ(statements.size(), 1U);
      EXPECT_TRUE(statements.front().ifString()->starts_with(c.statementStart)) << *statements.front().ifString();
    }
  }
  // Absent optional payloads: a null download id, no created target, only the evidence of a setup answer.
  EXPECT_TRUE(ProgramFailure::browserDownloadFailed(BrowserDownloadFailureKind::interrupted, "e", kTarget, false, std::nullopt)
                  .detailsJSON()
                  .find("downloadId")
                  ->isNull());
  EXPECT_EQ(ProgramFailure::tabNewFailed(BrowserTabNewFailureKind::zurireviRejected, "e", false, std::nullopt)
                .detailsJSON()
                .find("createdTarget"),
            nullptr);
  EXPECT_EQ(ProgramFailure::browserSetupResponseInvalid("e", std::nullopt, std::nullopt).detailsJSON(),
            testJSON(R"({"evidence":"e"})"));
}

TEST(BrowserProgramFailure, NavigationHintOnlyForTheLeadingWords) {
  EXPECT_EQ(ProgramFailure::workerProtocolViolation("page.navigate url must be a string").availableNextSteps(),
            testJSON(R"(["browser.page.navigate with url set to a plain literal HTTP(S) string"])"));
  EXPECT_EQ(ProgramFailure::workerProtocolViolation("the page.navigate url must be a string").availableNextSteps(), testJSON("[]"));
}

TEST(BrowserProgramFailure, ForwardedCodesAreDistinctFromTheCasesCodes) {
  for (const std::string_view code : forwardedBrowserFailureCodes()) {
    EXPECT_TRUE(code.starts_with("browserProgram.")) << code;
    for (const auto kind : foundation::allCases<ProgramFailure::Case>()) {
      EXPECT_NE(code, "browserProgram." + std::string(foundation::caseName(kind)));
    }
  }
}

ProgramFailure stepOutcomeUnknown(std::string reason) {
  return ProgramFailure::outcomeUnknownAfterDispatch("browser.page.move", "digest", std::move(reason), kTarget);
}

ProgramFailure stepInCleanup(ProgramFailure cause) {
  return ProgramFailure::withCleanupFailure(std::move(cause), "pageSessionCleanup",
                                            ProgramFailure::bridgeDisconnected());
}

TEST(StepFailureMapping, OnlyCancellationOutcomeUnknownAndTheKeptCasePassUnchanged) {
  struct Row {
    std::string_view name;
    ProgramFailure failure;
    std::optional<ProgramFailure::Case> keptCase;
    bool passes;
  };
  const Row rows[] = {
      {"plain failure", ProgramFailure::documentChanged(), std::nullopt, false},
      {"failure under a cleanup context", stepInCleanup(ProgramFailure::documentChanged()), std::nullopt, false},
      {"cancellation", ProgramFailure::programCancelled(), std::nullopt, true},
      {"cancellation under a cleanup context", stepInCleanup(ProgramFailure::programCancelled()), std::nullopt, true},
      {"outcome already unknown", stepOutcomeUnknown("Input.dispatchMouseEvent: x"), std::nullopt, true},
      {"outcome unknown under a cleanup context", stepInCleanup(stepOutcomeUnknown("y")), std::nullopt, true},
      {"the kept case", ProgramFailure::documentChanged(), ProgramFailure::Case::documentChanged, true},
      {"another case than the kept one", ProgramFailure::bridgeDisconnected(), ProgramFailure::Case::documentChanged,
       false},
  };
  const ProgramFailure replacement = stepOutcomeUnknown("stage: replaced");
  for (const auto& row : rows) {
    EXPECT_EQ(passesStepFailureUnchanged(row.failure),
              row.passes && row.keptCase != row.failure.innermostFailure().kind())
        << row.name;
    const auto mapped = replaceStepFailure(row.failure, replacement, row.keptCase);
    const auto& expected = row.passes ? row.failure : row.failure.replacingInnermostFailure(replacement);
    EXPECT_EQ(mapped.detailsJSON(), expected.detailsJSON()) << row.name;
    EXPECT_EQ(mapped.code(), expected.code()) << row.name;
    if (!row.passes) {
      EXPECT_EQ(mapped.innermostFailure().detailsJSON(), replacement.detailsJSON()) << row.name;
    }
  }
}

}  // namespace failure_test
}  // namespace browser_provider
