#include "browser_provider/persistent_observers/dialog_observer/persistent_dialog_observer.hpp"

#include <gtest/gtest.h>

#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::kObservedTabID;
using testing::ScriptedObservedTab;
using Failure = BrowserProgramFailure;
using Kind = BrowserDialogFailureKind;
using Observer = CorvaneZurireviPersistentDialogObserver;

const BrowserPageTarget kDialogTarget{"instance-1", "connection-1", kObservedTabID};

using StateResult = std::expected<std::optional<BrowserPersistentDialogState>, Failure>;
const StateResult kNoDialog{std::nullopt};

std::shared_ptr<Observer> startedObserver(ScriptedObservedTab& tab) {
  auto observer = Observer::init(kDialogTarget, tab.connection(), tab.broker(),
                                 BrowserConnectionClock::now() + std::chrono::seconds(10));
  if (!observer) ADD_FAILURE() << observer.error().code();
  return observer ? *observer : nullptr;
}

Failure dialogFailure(Kind kind, std::string evidence, bool dispatched = false) {
  return Failure::browserDialogFailed(kind, std::move(evidence), kDialogTarget.jsonValue(), dispatched);
}

BrowserProgramActionApprovalRequest responseApproval() {
  BrowserProgramActionApprovalRequest approval;
  approval.method = "browser.dialog.respond";
  approval.target = kDialogTarget;
  approval.operationDigest = std::string(64, 'd');
  return approval;
}

Failure unknownOutcome(std::string reason) {
  return Failure::outcomeUnknownAfterDispatch("browser.dialog.respond", std::string(64, 'd'), std::move(reason),
                                              kDialogTarget.jsonValue());
}

JsonObject opening(std::string type = "prompt", std::string message = "Name?",
                   std::optional<Json> defaultPrompt = Json("anonymous")) {
  JsonObject parameters{{"url", "https://a.test/page"},
                        {"message", std::move(message)},
                        {"type", std::move(type)},
                        {"hasBrowserHandler", false}};
  if (defaultPrompt) parameters.emplace("defaultPrompt", *defaultPrompt);
  return parameters;
}

JsonObject closed(bool result, std::string userInput = "") {
  return {{"result", result}, {"userInput", std::move(userInput)}};
}

BrowserDialogBinding bindingOf(const BrowserPersistentDialogState& state) {
  return {"dialog-1", state.generationID, "invocation-1",      kDialogTarget, state.sourceDocument,
          state.type, state.message,      state.defaultPrompt, state.url};
}

// The open dialog, after it was queued.
BrowserPersistentDialogState openDialog(ScriptedObservedTab& tab, Observer& observer,
                                        JsonObject parameters = opening()) {
  tab.queueEvent("Page.javascriptDialogOpening", std::move(parameters));
  auto state = observer.currentState();
  EXPECT_TRUE(state.has_value() && state->has_value());
  return state && *state ? **state : BrowserPersistentDialogState{};
}

// Answering the dialog queues its closed event, as the browser would, with `userInput` when given.
void closeOnAnswer(ScriptedObservedTab& tab, std::optional<std::string> reportedInput = std::nullopt) {
  tab.with([&](auto& state) {
    state.onCommand = [reportedInput](ScriptedObservedTab::State& tabState, const std::string& method,
                                      const JsonObject& parameters) {
      if (method != "Page.handleJavaScriptDialog") return;
      const std::string* prompt = foundation::findString(parameters, "promptText");
      tabState.events.push_back(ScriptedObservedTab::event(
          "Page.javascriptDialogClosed", closed(*foundation::findMember(parameters, "accept")->ifBool(),
                                                reportedInput.value_or(prompt != nullptr ? *prompt : std::string()))));
    };
  });
}

TEST(PersistentDialogObserver, StartsInOrderAndFollowsTheMainFrameOnEnable) {
  ScriptedObservedTab tab;
  // The page navigates while the domain is enabled, before any event could say so.
  tab.with([](auto& state) {
    state.onCommand = [](ScriptedObservedTab::State& tabState, const std::string& method, const JsonObject&) {
      if (method == "Page.enable") tabState.loaderID = "L2";
    };
  });
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  EXPECT_EQ(tab.requestNames(), (std::vector<std::string>{"tabs.get", "debugger.lease.acquire",
                                                          "sendCommand Page.getFrameTree", "debugger.subscribe",
                                                          "sendCommand Page.enable", "sendCommand Page.getFrameTree"}));
  const auto subscription = tab.argumentsOf("debugger.subscribe").at(0);
  EXPECT_EQ(*subscription.find("eventMethods"),
            Json(JsonArray{"Page.frameNavigated", "Page.javascriptDialogClosed", "Page.javascriptDialogOpening",
                           "Page.navigatedWithinDocument"}));
  EXPECT_EQ(*subscription.find("dialogInterruptionSource"), Json(true));
  const auto state = openDialog(tab, *observer);
  EXPECT_EQ(state.sourceDocument, (BrowserPageMainFrame{"F1", "L2", "https://a.test/page"}));
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(state.generationID));
  EXPECT_EQ(state.type, BrowserJavaScriptDialogType::prompt);
  EXPECT_EQ(state.defaultPrompt, "anonymous");
}

TEST(PersistentDialogObserver, FailedStartGivesBackWhatItTook) {
  {
    ScriptedObservedTab tab;
    tab.with([](auto& state) { state.tab = JsonObject{{"id", kObservedTabID + 1}}; });
    auto observer = Observer::init(kDialogTarget, tab.connection(), tab.broker(),
                                   BrowserConnectionClock::now() + std::chrono::seconds(10));
    ASSERT_FALSE(observer.has_value());
    EXPECT_EQ(observer.error(), dialogFailure(Kind::bindingInvalid, "target-tab-not-live"));
    EXPECT_EQ(tab.requestNames(), std::vector<std::string>{"tabs.get"});
  }
  {
    ScriptedObservedTab tab;
    tab.with([](auto& state) { state.commandResults["Page.enable"] = JsonObject{{"unexpected", 1}}; });
    const auto release = Failure::zurireviAPIError("TARGET_GONE", "gone");
    tab.fail("debugger.lease.release", release);
    auto observer = Observer::init(kDialogTarget, tab.connection(), tab.broker(),
                                   BrowserConnectionClock::now() + std::chrono::seconds(10));
    ASSERT_FALSE(observer.has_value());
    EXPECT_EQ(observer.error(), Failure::withCleanupFailure(dialogFailure(Kind::eventInvalid, "Page.enable-invalid"),
                                                            "dialogObserverPreparationCleanup", release));
    EXPECT_EQ(tab.count("debugger.unsubscribe"), 1U);
    EXPECT_EQ(tab.count("debugger.lease.release"), 1U);
  }
}

TEST(PersistentDialogObserver, FrameURLRulesOfTheMainFrame) {
  const auto frameTree = [](JsonObject frame) {
    return Json(JsonObject{{"frameTree", JsonObject{{"frame", std::move(frame)}}}});
  };
  const std::string longURL = "https://a.test/" + std::string(32'768 - 15, 'x');
  struct Case {
    const char* name;
    JsonObject frame;
    std::optional<std::string> failure;  // evidence; none: the start succeeds
  };
  const std::vector<Case> cases{
      {"empty fragment", {{"id", "F1"}, {"loaderId", "L1"}, {"url", "https://a.test/page"}, {"urlFragment", ""}}, {}},
      {"url at its limit", {{"id", "F1"}, {"loaderId", "L1"}, {"url", longURL}}, {}},
      {"fragment without #",
       {{"id", "F1"}, {"loaderId", "L1"}, {"url", "https://a.test/"}, {"urlFragment", "top"}},
       "frame-url-fragment-invalid"},
      {"url with NUL",
       {{"id", "F1"}, {"loaderId", "L1"}, {"url", std::string("https://a.test/\0", 16)}},
       "frame-url-invalid"},
      {"url missing", {{"id", "F1"}, {"loaderId", "L1"}}, "frame-url-invalid"},
      {"joined url one byte over",
       {{"id", "F1"}, {"loaderId", "L1"}, {"url", longURL}, {"urlFragment", "#"}},
       "frame-url-oversized"},
      {"loader id missing", {{"id", "F1"}, {"url", "https://a.test/"}}, "main-frame-invalid"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScriptedObservedTab tab;
    tab.with([&](auto& state) { state.frameTree = frameTree(testCase.frame); });
    auto observer = Observer::init(kDialogTarget, tab.connection(), tab.broker(),
                                   BrowserConnectionClock::now() + std::chrono::seconds(10));
    if (!testCase.failure) {
      EXPECT_TRUE(observer.has_value());
      continue;
    }
    ASSERT_FALSE(observer.has_value());
    EXPECT_EQ(observer.error(), dialogFailure(Kind::eventInvalid, *testCase.failure));
    EXPECT_EQ(tab.count("debugger.lease.release"), 1U);
  }
}

TEST(PersistentDialogObserver, EachOpeningIsANewGeneration) {
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  EXPECT_EQ(observer->currentState(), kNoDialog);
  const auto first = openDialog(tab, *observer, opening("alert", "Hi", std::nullopt));
  EXPECT_EQ(first.defaultPrompt, "");
  EXPECT_EQ(first.url, "https://a.test/page");
  tab.queueEvent("Page.javascriptDialogClosed", closed(true));
  EXPECT_EQ(observer->currentState(), kNoDialog);
  // A default that is not a string counts as none.
  const auto second = openDialog(tab, *observer, opening("confirm", "Sure?", Json(std::int64_t{5})));
  EXPECT_NE(second.generationID, first.generationID);
  EXPECT_EQ(second.defaultPrompt, "");
  EXPECT_EQ(observer->checkDialogStillCurrent(bindingOf(second)), second);
  EXPECT_EQ(observer->checkDialogStillCurrent(bindingOf(first)),
            std::unexpected(dialogFailure(Kind::bindingInvalid, "dialog-generation-changed")));
}

TEST(PersistentDialogObserver, RespondAnswersAndProvesTheClosure) {
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  const auto state = openDialog(tab, *observer);
  closeOnAnswer(tab);
  const BrowserDialogResponseRequest request{kDialogTarget, "dialog-1", BrowserDialogResponseAction::accept, "Ada"};
  auto result = observer->respond(bindingOf(state), request, responseApproval());
  ASSERT_TRUE(result.has_value()) << result.error().code();
  EXPECT_EQ(
      *result,
      Json(JsonObject{
          {"status", "succeeded"},
          {"target", kDialogTarget.jsonValue()},
          {"operation", "dialogRespond"},
          {"action", "accept"},
          {"dialogType", "prompt"},
          {"sourceDocument", state.sourceDocument.jsonValue()},
          {"promptTextProvided", true},
          {"responseDispatched", true},
          {"dialogClosed", true},
          {"uncertainty", JsonArray{}},
          {"availableNextSteps", JsonArray{"browser.page.getJsDialog", "browser.page.inspect", "browser.tabs.list"}},
          {"decisionRequired", false},
      }));
  EXPECT_EQ(tab.argumentsOf("sendCommand Page.handleJavaScriptDialog"),
            (std::vector<Json>{JsonObject{{"accept", true}, {"promptText", "Ada"}}}));
  const auto captures = tab.argumentsOf("debugger.dialogClosedCapture.set");
  ASSERT_EQ(captures.size(), 2U);
  EXPECT_EQ(*captures[0].find("enabled"), Json(true));
  EXPECT_EQ(*captures[1].find("enabled"), Json(false));
  // The same dialog again: it is the one that closed.
  EXPECT_EQ(observer->respond(bindingOf(state), request, responseApproval()),
            std::unexpected(dialogFailure(Kind::alreadyClosed, "dialog-already-closed")));
}

TEST(PersistentDialogObserver, RespondToADialogThatChangedMeanwhile) {
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  const auto state = openDialog(tab, *observer);
  const BrowserDialogResponseRequest dismiss{kDialogTarget, "dialog-1", BrowserDialogResponseAction::dismiss, {}};
  // Closed by the user before the answer: nothing is sent.
  tab.queueEvent("Page.javascriptDialogClosed", closed(false));
  EXPECT_EQ(observer->respond(bindingOf(state), dismiss, responseApproval()),
            std::unexpected(dialogFailure(Kind::alreadyClosed, "dialog-already-closed")));
  // And another one opened since.
  tab.queueEvent("Page.javascriptDialogOpening", opening("alert", "Next"));
  EXPECT_EQ(observer->respond(bindingOf(state), dismiss, responseApproval()),
            std::unexpected(dialogFailure(Kind::bindingInvalid, "dialog-generation-changed")));
  tab.queueEvent("Page.javascriptDialogClosed", closed(false));
  tab.queueEvent("Page.javascriptDialogOpening", opening("alert", "Third"));
  tab.queueEvent("Page.javascriptDialogClosed", closed(false));
  EXPECT_EQ(observer->checkDialogStillCurrent(bindingOf(state)),
            std::unexpected(dialogFailure(Kind::bindingInvalid, "dialog-no-longer-current")));
  EXPECT_EQ(tab.count("sendCommand Page.handleJavaScriptDialog"), 0U);
}

TEST(PersistentDialogObserver, UnprovenAnswerPoisonsItsGenerationUntilItCloses) {
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  const auto state = openDialog(tab, *observer);
  const BrowserDialogResponseRequest accept{kDialogTarget, "dialog-1", BrowserDialogResponseAction::accept, {}};
  const auto started = BrowserConnectionClock::now();
  const auto noClosure = unknownOutcome("javascript-dialog-closed-event-not-observed");
  EXPECT_EQ(observer->respond(bindingOf(state), accept, responseApproval()), std::unexpected(noClosure));
  EXPECT_GE(BrowserConnectionClock::now() - started, Observer::kClosureProofTime);
  EXPECT_EQ(observer->currentState(), std::unexpected(noClosure));
  // A second opening before the poisoned one closed is no page we understand.
  {
    ScriptedObservedTab other;
    auto second = startedObserver(other);
    ASSERT_NE(second, nullptr);
    const auto otherState = openDialog(other, *second);
    other.with([](auto& tabState) { tabState.reportDispatch = true; });
    other.fail("sendCommand Page.handleJavaScriptDialog", Failure::zurireviAPIError("API_ERROR", "lost"));
    const auto lost = unknownOutcome("browserProgram.zurireviAPIError");
    EXPECT_EQ(second->respond(bindingOf(otherState), accept, responseApproval()), std::unexpected(lost));
    other.queueEvent("Page.javascriptDialogOpening", opening("alert", "Again"));
    EXPECT_EQ(second->currentState(),
              std::unexpected(dialogFailure(Kind::eventInvalid, "dialog-opening-before-poisoned-generation-closed")));
  }
  tab.queueEvent("Page.javascriptDialogClosed", closed(true));
  EXPECT_EQ(observer->currentState(), kNoDialog);
}

TEST(PersistentDialogObserver, AnswerWithAnUnexpectedResultReachedTheBrowser) {
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  const auto state = openDialog(tab, *observer);
  // No progress frame came, but an answer did: the command was dispatched.
  tab.with([](auto& tabState) {
    tabState.reportDispatch = false;
    tabState.commandResults["Page.handleJavaScriptDialog"] = JsonObject{{"unexpected", true}};
  });
  const BrowserDialogResponseRequest accept{kDialogTarget, "dialog-1", BrowserDialogResponseAction::accept, {}};
  const auto unknown = unknownOutcome("browserProgram.browserDialogFailed");
  EXPECT_EQ(observer->respond(bindingOf(state), accept, responseApproval()), std::unexpected(unknown));
  EXPECT_EQ(observer->currentState(), std::unexpected(unknown));
}

TEST(PersistentDialogObserver, FailedAnswerBeforeDispatchLeavesTheDialogAnswerable) {
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  const auto state = openDialog(tab, *observer);
  tab.with([](auto& tabState) { tabState.reportDispatch = false; });
  tab.fail("sendCommand Page.handleJavaScriptDialog", Failure::zurireviAPIError("BUSY", "busy"));
  const BrowserDialogResponseRequest accept{kDialogTarget, "dialog-1", BrowserDialogResponseAction::accept, {}};
  EXPECT_EQ(observer->respond(bindingOf(state), accept, responseApproval()),
            std::unexpected(dialogFailure(Kind::responseInvalid, "browserProgram.zurireviAPIError")));
  EXPECT_EQ(observer->currentState(), StateResult(state));
  // A cancellation passes as it is.
  tab.fail("sendCommand Page.handleJavaScriptDialog", Failure::programCancelled());
  EXPECT_EQ(observer->respond(bindingOf(state), accept, responseApproval()),
            std::unexpected(Failure::programCancelled()));
  tab.with([](auto& tabState) { tabState.failures.clear(); });
  closeOnAnswer(tab);
  EXPECT_TRUE(observer->respond(bindingOf(state), accept, responseApproval()).has_value());
}

TEST(PersistentDialogObserver, ClosureThatDiffersFromTheAnswerIsAnUnknownOutcome) {
  struct Case {
    const char* name;
    BrowserDialogResponseAction action;
    std::optional<std::string> promptText;
    bool reportedResult;
    std::string reportedInput;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"prompt text", BrowserDialogResponseAction::accept, "Ada", true, "Bob", "dialog-prompt-result-mismatch"},
      {"result", BrowserDialogResponseAction::dismiss, {}, true, "", "dialog-closed-result-mismatch"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScriptedObservedTab tab;
    auto observer = startedObserver(tab);
    ASSERT_NE(observer, nullptr);
    const auto state = openDialog(tab, *observer);
    tab.with([&](auto& tabState) {
      tabState.onCommand = [&](ScriptedObservedTab::State& inner, const std::string& method, const JsonObject&) {
        if (method == "Page.handleJavaScriptDialog") {
          inner.events.push_back(ScriptedObservedTab::event("Page.javascriptDialogClosed",
                                                            closed(testCase.reportedResult, testCase.reportedInput)));
        }
      };
    });
    const BrowserDialogResponseRequest request{kDialogTarget, "dialog-1", testCase.action, testCase.promptText};
    EXPECT_EQ(observer->respond(bindingOf(state), request, responseApproval()),
              std::unexpected(unknownOutcome(testCase.reason)));
    // Not poisoned: the dialog counts as closed.
    EXPECT_EQ(observer->currentState(), kNoDialog);
  }
}

TEST(PersistentDialogObserver, AnswerAfterWhichThePageLeftIsAnUnknownOutcome) {
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  const auto state = openDialog(tab, *observer, opening("confirm", "Leave?"));
  closeOnAnswer(tab);
  tab.with([](auto& tabState) {
    auto closing = tabState.onCommand;
    tabState.onCommand = [closing](ScriptedObservedTab::State& inner, const std::string& method,
                                   const JsonObject& parameters) {
      closing(inner, method, parameters);
      if (method == "Page.handleJavaScriptDialog") inner.loaderID = "L9";
    };
  });
  const BrowserDialogResponseRequest accept{kDialogTarget, "dialog-1", BrowserDialogResponseAction::accept, {}};
  EXPECT_EQ(observer->respond(bindingOf(state), accept, responseApproval()),
            std::unexpected(unknownOutcome("source-document-revalidation-after-dialog-close: "
                                           "browserProgram.browserDialogFailed")));
}

TEST(PersistentDialogObserver, NavigationWhileADialogIsOpen) {
  const auto navigated = [](std::string frameID, std::string loaderID, std::string url) {
    return JsonObject{
        {"frame", JsonObject{{"id", std::move(frameID)}, {"loaderId", std::move(loaderID)}, {"url", std::move(url)}}}};
  };
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  const auto state = openDialog(tab, *observer);
  // A subframe, and the main frame staying where it is, change nothing.
  tab.queueEvent("Page.frameNavigated", navigated("F2", "L7", "https://b.test/"));
  tab.queueEvent("Page.frameNavigated", navigated("F1", "L1", "https://a.test/page"));
  tab.queueEvent("Page.navigatedWithinDocument", JsonObject{{"frameId", "F2"}, {"url", "https://b.test/#x"}});
  EXPECT_EQ(observer->currentState(), StateResult(state));
  tab.queueEvent("Page.navigatedWithinDocument", JsonObject{{"frameId", "F1"}, {"url", "https://a.test/page#x"}});
  const auto changed = dialogFailure(Kind::sourceDocumentChanged, "same-document-url-changed-while-dialog-open");
  EXPECT_EQ(observer->currentState(), std::unexpected(changed));
  // Terminal: later calls answer the same, without asking the broker.
  const auto asked = tab.requestNames().size();
  EXPECT_EQ(observer->checkDialogStillCurrent(bindingOf(state)), std::unexpected(changed));
  EXPECT_EQ(observer->terminalFailure(), changed);
  EXPECT_EQ(tab.requestNames().size(), asked);

  // Without a dialog the observer follows the main frame, and a dialog must be of its document.
  ScriptedObservedTab moving;
  auto follower = startedObserver(moving);
  ASSERT_NE(follower, nullptr);
  moving.queueEvent("Page.frameNavigated", navigated("F1", "L2", "https://a.test/next"));
  moving.queueEvent("Page.navigatedWithinDocument", JsonObject{{"frameId", "F1"}, {"url", "https://a.test/next#b"}});
  JsonObject there = opening();
  there["url"] = "https://a.test/next#b";
  const auto followed = openDialog(moving, *follower, there);
  EXPECT_EQ(followed.sourceDocument, (BrowserPageMainFrame{"F1", "L2", "https://a.test/next#b"}));
  moving.queueEvent("Page.frameNavigated", navigated("F1", "L3", "https://a.test/elsewhere"));
  EXPECT_EQ(follower->currentState(),
            std::unexpected(dialogFailure(Kind::sourceDocumentChanged, "source-document-changed-while-dialog-open")));
}

TEST(PersistentDialogObserver, EventsThatEndObservation) {
  struct Case {
    const char* name;
    std::vector<Json> events;
    std::string evidence;
  };
  JsonObject otherDocument = opening();
  otherDocument["url"] = "https://a.test/other";
  JsonObject longDefault = opening();
  longDefault["defaultPrompt"] = std::string(16'385, 'p');
  JsonObject noHandler = opening();
  noHandler.erase("hasBrowserHandler");
  const auto event = [](std::string method, JsonObject parameters, bool child = false) {
    return ScriptedObservedTab::event(std::move(method), std::move(parameters), child);
  };
  const std::vector<Case> cases{
      {"opening from a child session",
       {event("Page.javascriptDialogOpening", opening(), true)},
       "dialog-opening-invalid"},
      {"opening of another document", {event("Page.javascriptDialogOpening", otherDocument)}, "dialog-opening-invalid"},
      {"opening of an unknown type",
       {event("Page.javascriptDialogOpening", opening("print"))},
       "dialog-opening-invalid"},
      {"opening without handler flag", {event("Page.javascriptDialogOpening", noHandler)}, "dialog-opening-invalid"},
      {"oversized default", {event("Page.javascriptDialogOpening", longDefault)}, "dialog-default-oversized"},
      {"second opening",
       {event("Page.javascriptDialogOpening", opening()), event("Page.javascriptDialogOpening", opening())},
       "dialog-opening-before-current-generation-closed"},
      {"closed without a dialog", {event("Page.javascriptDialogClosed", closed(true))}, "dialog-closed-invalid"},
      {"closed without result",
       {event("Page.javascriptDialogOpening", opening()), event("Page.javascriptDialogClosed", {{"userInput", ""}})},
       "dialog-closed-invalid"},
      {"frameNavigated without loader",
       {event("Page.frameNavigated", {{"frame", JsonObject{{"id", "F1"}}}})},
       "frameNavigated-invalid"},
      {"navigatedWithinDocument without url",
       {event("Page.navigatedWithinDocument", {{"frameId", "F1"}})},
       "navigatedWithinDocument-invalid"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScriptedObservedTab tab;
    auto observer = startedObserver(tab);
    ASSERT_NE(observer, nullptr);
    tab.with([&](auto& state) { state.events.assign(testCase.events.begin(), testCase.events.end()); });
    const auto failure = dialogFailure(Kind::eventInvalid, testCase.evidence);
    EXPECT_EQ(observer->currentState(), std::unexpected(failure));
    EXPECT_EQ(observer->currentState(), std::unexpected(failure));
  }
}

TEST(PersistentDialogObserver, AtMostSixtyFourEventsWhileOneDialogStaysOpen) {
  const JsonObject sameDocument{{"frameId", "F1"}, {"url", "https://a.test/page"}};
  ScriptedObservedTab quiet;
  auto observer = startedObserver(quiet);
  ASSERT_NE(observer, nullptr);
  // Without a dialog the count starts again after every event.
  for (int event = 0; event < 200; ++event) quiet.queueEvent("Page.navigatedWithinDocument", sameDocument);
  EXPECT_EQ(observer->currentState(), kNoDialog);

  ScriptedObservedTab busy;
  auto watched = startedObserver(busy);
  ASSERT_NE(watched, nullptr);
  openDialog(busy, *watched);
  for (int event = 0; event < 63; ++event) busy.queueEvent("Page.navigatedWithinDocument", sameDocument);
  EXPECT_TRUE(watched->currentState().has_value());
  busy.queueEvent("Page.navigatedWithinDocument", sameDocument);
  EXPECT_EQ(watched->currentState(), std::unexpected(dialogFailure(Kind::eventInvalid, "dialog-event-limit-exceeded")));
}

TEST(PersistentDialogObserver, InterruptedDrainLeavesTheObserverLive) {
  ScriptedObservedTab tab;
  auto observer = startedObserver(tab);
  ASSERT_NE(observer, nullptr);
  const auto interrupted = Failure::browserCommandInterrupted("debugger.event.dequeue", "Page.javascriptDialogOpening");
  tab.fail("debugger.event.dequeue", interrupted);
  EXPECT_EQ(observer->currentState(), std::unexpected(interrupted));
  EXPECT_EQ(observer->terminalFailure(), std::nullopt);
  tab.with([](auto& state) { state.failures.clear(); });
  EXPECT_EQ(observer->currentState(), kNoDialog);
}

TEST(PersistentDialogObserver, StopGivesEverythingBackAndInvalidatesOnlyOnUnexplainedFailures) {
  {
    ScriptedObservedTab tab;
    auto observer = startedObserver(tab);
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->stop(false), std::nullopt);
    EXPECT_EQ(tab.count("debugger.unsubscribe"), 1U);
    EXPECT_EQ(tab.count("debugger.lease.release"), 1U);
    // Nothing is held any more: no request, no failure; a later read finds no subscription.
    const auto asked = tab.requestNames().size();
    EXPECT_EQ(observer->stop(true), std::nullopt);
    EXPECT_EQ(tab.requestNames().size(), asked);
    EXPECT_EQ(observer->currentState(),
              std::unexpected(dialogFailure(Kind::eventInvalid, "dialog-subscription-not-ready")));
  }
  struct Case {
    const char* name;
    Failure failure;
    bool invalidates;
  };
  const std::vector<Case> cases{
      {"extension error", Failure::zurireviAPIError("TARGET_GONE", "gone"), true},
      {"broker's own failure", Failure::zurireviResponseInvalid("browser.connectionBroker", "x"), false},
      {"cancellation", Failure::programCancelled(), false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScriptedObservedTab tab;
    auto observer = startedObserver(tab);
    ASSERT_NE(observer, nullptr);
    tab.fail("debugger.unsubscribe", testCase.failure);
    tab.fail("debugger.lease.discardGoneTab", testCase.failure);
    const auto stopped = observer->stop(true);
    EXPECT_EQ(stopped, Failure::withCleanupFailure(testCase.failure, "dialogObserverCleanup", testCase.failure));
    EXPECT_EQ(observer->terminalFailure(), stopped);
    EXPECT_EQ(tab.count("debugger.lease.discardGoneTab"), 1U);
    EXPECT_EQ(tab.count("debugger.lease.release"), 0U);
    EXPECT_EQ(tab.count("connection.invalidate"), testCase.invalidates ? 1U : 0U);
  }
}

}  // namespace
}  // namespace browser_provider
