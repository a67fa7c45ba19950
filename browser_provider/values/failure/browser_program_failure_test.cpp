#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

#include <gtest/gtest.h>

#include <string>


namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

const BrowserProgramJSONValue kTarget = testJSON(R"({"browserInstanceId":"b","connectionId":"c","tabId":7})");

Failure brokerSocketFailure(bool requestFullyWritten) {
  return Failure::withCleanupFailure(
      Failure::inConnectionBroker(Failure::socketOperationFailed("write", 32), "browser.tabs.list", requestFullyWritten),
      "close", Failure::bridgeDisconnected());
}

TEST(BrowserProgramFailure, WrappingKeepsTheCodeAndPredicatesReadTheChain) {
  struct Case {
    std::string_view name;
    Failure failure;
    std::string_view code;
    bool brokerFailure;
    bool fullyWritten;
    bool notFullyWritten;
  };
  const Case cases[] = {
      {"broker context, written", brokerSocketFailure(true), "browserProgram.socketOperationFailed", true, true, false},
      {"broker context, not written", brokerSocketFailure(false), "browserProgram.socketOperationFailed", true, false, true},
      {"bridge disconnected", Failure::bridgeDisconnected(), "browserProgram.bridgeDisconnected", false, true, false},
      {"tab not found", Failure::tabNotFound("API_ERROR", "m"), "browserProgram.tabNotFound", false, false, false},
      {"deadline", Failure::browserCommandDeadlineExceeded("x"), "browserProgram.browserCommandDeadlineExceeded", false, true,
       false},
      {"broker response", Failure::zurireviResponseInvalid("browser.connectionBroker", "e"),
       "browserProgram.zurireviResponseInvalid", true, true, false},
      {"page response", Failure::zurireviResponseInvalid("tabs.get", "e"), "browserProgram.zurireviResponseInvalid", false,
       true, false},
      {"forwarded from the broker",
       Failure::forwardedBrowserFailure("browserProgram.connectionNotCached",
                                        testJSON(R"({"details":{"failureScope":"connectionBroker"}})")),
       "browserProgram.connectionNotCached", true, false, false},
      {"cleanup around a page failure", Failure::withCleanupFailure(Failure::documentChanged(), "detach", Failure::invalidArguments()),
       "browserProgram.documentChanged", false, false, false},
      {"cleanup around a written broker deadline",
       Failure::withCleanupFailure(Failure::inConnectionBroker(Failure::browserCommandDeadlineExceeded("x"), "op", true), "s",
                                   Failure::invalidArguments()),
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
  const Failure wrapped = brokerSocketFailure(true);
  EXPECT_EQ(wrapped.detailsJSON(), testJSON(R"({"brokerOperation":"browser.tabs.list","cleanupFailures":[{"details":{},
      "reason":"browserProgram.bridgeDisconnected","stage":"close"}],"failureScope":"connectionBroker",
      "operation":"write","requestFullyWritten":true,"systemCode":32})"));
  // Only the details change: reason, uncertainty, steps and decision stay those of the cause.
  const BrowserProgramJSONValue evidence = wrapped.evidenceJSON();
  const BrowserProgramJSONValue causeEvidence = Failure::socketOperationFailed("write", 32).evidenceJSON();
  for (const std::string_view member : {"availableNextSteps", "decisionRequired", "reason", "status", "uncertainty"}) {
    EXPECT_EQ(BrowserProgramJSONValue(*evidence.find(member)), BrowserProgramJSONValue(*causeEvidence.find(member)))
        << member;
  }
  EXPECT_EQ(BrowserProgramJSONValue(*evidence.find("details")), wrapped.detailsJSON());
}

TEST(BrowserProgramFailure, CleanupContextsAccumulateInnerFirst) {
  const Failure inner = Failure::withCleanupFailure(Failure::targetClosed("TARGET_GONE", "m"), "detach",
                                                    Failure::debuggerDetachFailed("E", "gone"));
  const Failure outer = Failure::withCleanupFailure(inner, "unsubscribe", Failure::bridgeDisconnected());
  EXPECT_EQ(outer.detailsJSON(), testJSON(R"({"cleanupFailures":[
      {"details":{"zurireviCode":"E","zurireviMessage":"gone"},"reason":"browserProgram.debuggerDetachFailed","stage":"detach"},
      {"details":{},"reason":"browserProgram.bridgeDisconnected","stage":"unsubscribe"}],
      "zurireviCode":"TARGET_GONE","zurireviMessage":"m"})"));
  EXPECT_EQ(outer.availableNextSteps(), testJSON(R"(["browser.instances.list","browser.tabs.list"])"));
  EXPECT_TRUE(outer.decisionRequired());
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
    const Failure cause = Failure::forwardedBrowserFailure("browserProgram.unknownFailure", testJSON(c.evidence));
    const Failure wrapped = Failure::withCleanupFailure(cause, "s", Failure::invalidArguments());
    EXPECT_EQ(wrapped.detailsJSON(), testJSON(c.details)) << c.evidence;
    EXPECT_NE(wrapped.evidenceJSON().ifObject(), nullptr) << c.evidence;
    EXPECT_EQ(wrapped.code(), "browserProgram.unknownFailure");
  }
  // A cleanup failure whose evidence carries "details" of any type is entered with that value.
  const Failure cleanupWithText =
      Failure::forwardedBrowserFailure("browserProgram.workerWriteFailed", testJSON(R"({"details":[1]})"));
  EXPECT_EQ(Failure::withCleanupFailure(Failure::invalidArguments(), "s", cleanupWithText).detailsJSON(),
            testJSON(R"({"cleanupFailures":[{"details":[1],"reason":"browserProgram.workerWriteFailed","stage":"s"}]})"));
}

TEST(BrowserProgramFailure, ForwardedEvidenceIsReturnedAsReceived) {
  const BrowserProgramJSONValue evidence = testJSON(R"({"availableNextSteps":["x"],"decisionRequired":true,"details":{"a":1},
      "reason":"browserProgram.sourceWindowUnavailable","status":"failed","uncertainty":[]})");
  const Failure failure = Failure::forwardedBrowserFailure("browserProgram.sourceWindowUnavailable", evidence);
  EXPECT_EQ(encodedData(failure.evidenceJSON()), encodedData(evidence));
  EXPECT_EQ(failure.code(), "browserProgram.sourceWindowUnavailable");
}

TEST(BrowserProgramFailure, TranslationsMapTheInnermostFailureAndKeepContexts) {
  const auto api = [](std::string code) { return Failure::zurireviAPIError(std::move(code), "m"); };
  struct Case {
    std::string_view name;
    Failure translated;
    Failure expected;
  };
  const Case cases[] = {
      {"tab identity, gone", api("TARGET_GONE").asTabIdentityFailure(), Failure::targetClosed("TARGET_GONE", "m")},
      {"tab identity, api error", api("API_ERROR").asTabIdentityFailure(), Failure::tabNotFound("API_ERROR", "m")},
      {"tab identity, other", api("BUSY").asTabIdentityFailure(), api("BUSY")},
      {"attach, busy", api("BUSY").asDebuggerAttachFailure(), Failure::debuggerAlreadyAttached("BUSY", "m")},
      {"attach, gone", api("TARGET_GONE").asDebuggerAttachFailure(), Failure::targetClosed("TARGET_GONE", "m")},
      {"attach, letter case differs", api("target_gone").asDebuggerAttachFailure(),
       Failure::debuggerAttachFailed("target_gone", "m")},
      {"attach, no extension error", Failure::bridgeDisconnected().asDebuggerAttachFailure(), Failure::bridgeDisconnected()},
      {"detach, gone", api("TARGET_GONE").asDebuggerDetachFailure(), Failure::targetClosed("TARGET_GONE", "m")},
      {"detach, other", api("NOT_ATTACHED").asDebuggerDetachFailure(), Failure::debuggerDetachFailed("NOT_ATTACHED", "m")},
      {"command, other", api("X").asDebuggerCommandFailure("DOM.focus"), Failure::debuggerCommandFailed("DOM.focus", "X", "m")},
      {"command, gone", api("TARGET_GONE").asDebuggerCommandFailure("DOM.focus"), Failure::targetClosed("TARGET_GONE", "m")},
      {"command, deadline renamed", Failure::browserCommandDeadlineExceeded("api:call").asDebuggerCommandFailure("DOM.focus"),
       Failure::browserCommandDeadlineExceeded("DOM.focus")},
      {"replace", Failure::debuggerDetachFailed("E", "m").replacingInnermostFailure(Failure::documentChanged()),
       Failure::documentChanged()},
      {"deadline", Failure::bridgeDisconnected().asCommandDeadlineExceeded("tabs.get"),
       Failure::browserCommandDeadlineExceeded("tabs.get")},
      {"inside contexts", Failure::inConnectionBroker(api("BUSY"), "op", true).asDebuggerAttachFailure(),
       Failure::inConnectionBroker(Failure::debuggerAlreadyAttached("BUSY", "m"), "op", true)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.translated, c.expected) << c.name;
}

TEST(BrowserProgramFailure, OutcomeUnknownNamesTheWholeFailuresCode) {
  const Failure broker = Failure::withCleanupFailure(
      Failure::inConnectionBroker(Failure::browserCommandInterrupted("Page.navigate", "dialog"), "op", true), "s",
      Failure::invalidArguments());
  const Failure translated = broker.asOutcomeUnknownAfterDispatch("browser.tabs.new", "digest", kTarget);
  const Failure& innermost = translated.innermostFailure();
  EXPECT_EQ(innermost, Failure::outcomeUnknownAfterDispatch("browser.tabs.new", "digest",
                                                            "browserProgram.browserCommandInterrupted", kTarget));
  EXPECT_TRUE(translated.isConnectionBrokerFailure());
  // The reason names the interruption: the dialog steps, not the window steps of "browser.tabs.new".
  EXPECT_EQ(translated.availableNextSteps(), testJSON(R"(["browser.page.getJsDialog","browser.tabs.list"])"));
  EXPECT_EQ(Failure::outcomeUnknownAfterDispatch("browser.tabs.close", "d", "x", kTarget).availableNextSteps(),
            testJSON(R"(["browser.windows.list","browser.tabs.list"])"));
}

TEST(BrowserProgramFailure, CancellationPassesEveryTranslation) {
  const Failure chain = Failure::withCleanupFailure(Failure::inConnectionBroker(Failure::programCancelled(), "op", true),
                                                    "s", Failure::invalidArguments());
  const Failure translations[] = {
      chain.asTabIdentityFailure(),
      chain.asDebuggerAttachFailure(),
      chain.asDebuggerDetachFailure(),
      chain.asDebuggerCommandFailure("DOM.focus"),
      chain.replacingInnermostFailure(Failure::documentChanged()),
      chain.asCommandDeadlineExceeded("op"),
      chain.asOutcomeUnknownAfterDispatch("browser.page.click", "d", kTarget),
      chain.mapInnermostFailure([](const Failure&) -> Failure {
        ADD_FAILURE() << "a cancellation reached a transformation";
        return Failure::invalidArguments();
      }),
  };
  for (const auto& translated : translations) EXPECT_EQ(translated, chain);
}

TEST(BrowserProgramFailure, EqualityComparesCasesPayloadsAndContexts) {
  EXPECT_EQ(brokerSocketFailure(true), brokerSocketFailure(true));
  EXPECT_NE(brokerSocketFailure(true), brokerSocketFailure(false));
  EXPECT_NE(Failure::tabNotFound("E", "m"), Failure::targetClosed("E", "m"));
  EXPECT_NE(Failure::pageInspectionDocumentChanged(BrowserDocumentIdentityCheckStage::captureBoundary, {}),
            Failure::documentChanged());
  EXPECT_NE(Failure::withCleanupFailure(Failure::documentChanged(), "s", Failure::invalidArguments()),
            Failure::withCleanupFailure(Failure::documentChanged(), "s", Failure::programCancelled()));
  // Targets compare as the provider's JSON values do.
  EXPECT_EQ(Failure::actionApprovalDeclined("m", "d", testJSON(R"({"t":"\u00e9"})")),
            Failure::actionApprovalDeclined("m", "d", testJSON(R"({"t":"e\u0301"})")));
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
    const auto details = Failure::workerEvaluationFailed(c.text).detailsJSON();
    EXPECT_EQ(*details.findString("evidence"), c.evidence) << c.text.substr(0, 20);
    EXPECT_TRUE(encodedData(Failure::workerEvaluationFailed(c.text).evidenceJSON()).has_value());
  }
  // Texts of other members are bounded alike; JSON payloads are copied whole.
  const auto longTarget = BrowserProgramJSONValue(foundation::JsonObject{{"x", std::string(3000, 't')}});
  const auto details = Failure::locatorResolutionFailed(std::string(3000, 'm'), BrowserLocatorResolutionFailureKind::notFound,
                                                        "e", longTarget)
                           .detailsJSON();
  EXPECT_EQ(details.findString("method")->size(), 2048U);
  EXPECT_EQ(BrowserProgramJSONValue(*details.find("target")), longTarget);
}

TEST(BrowserProgramFailure, NavigationHintOnlyForTheLeadingWords) {
  EXPECT_EQ(Failure::workerProtocolViolation("page.navigate url must be a string").availableNextSteps(),
            testJSON(R"(["browser.page.navigate with url set to a plain literal HTTP(S) string"])"));
  EXPECT_EQ(Failure::workerProtocolViolation("the page.navigate url must be a string").availableNextSteps(), testJSON("[]"));
}

TEST(BrowserProgramFailure, ForwardedCodesAreDistinctFromTheCasesCodes) {
  for (const std::string_view code : forwardedBrowserFailureCodes()) {
    EXPECT_TRUE(code.starts_with("browserProgram.")) << code;
    for (const auto kind : foundation::allCases<Failure::Case>()) {
      EXPECT_NE(code, "browserProgram." + std::string(foundation::caseName(kind)));
    }
  }
}

}  // namespace
}  // namespace browser_provider
