// The navigation wait, the navigate answer's checks, the subscription's settling and the stage mapping of
// a navigation, on scripted events and answers: orders and shapes a real page does not produce on demand.
#include "browser_provider/page_operations/navigation/navigation_observation.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_operations/navigation/page_navigation.hpp"
#include "browser_provider/page_operations/navigation/testing/scripted_page_events.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::JsonObject;
using Failure = BrowserProgramFailure;

const BrowserPageMainFrame kNavigationLeftDocument{"main", "loader-1", "https://a.test/page"};
constexpr std::string_view kNavigationRequestedURL = "https://a.test/next";

struct EventScript {
  std::string name;
  std::vector<std::pair<std::string, JsonObject>> events;
  // The method of the event that ends the wait, or the failure's state/code.
  std::string outcome;
  bool newDocumentAnnounced = false;
};

JsonObject frame(const std::string& id, const std::string& url, JsonObject more = {}) {
  more.insert_or_assign("id", id);
  more.insert_or_assign("url", url);
  return more;
}

TEST(NavigationObservationScript, EndsOnlyOnTheMainFramesNavigation) {
  const JsonObject mainStart{{"frameId", "main"}};
  const JsonObject load{{"timestamp", 1.0}};
  const std::vector<EventScript> scripts = {
      {"a load before any start is ignored", {{"Page.loadEventFired", load}}, "waitingForNavigationStart"},
      {"a main-frame start, then the DOM content",
       {{"Page.frameStartedLoading", mainStart}, {"Page.domContentEventFired", load}},
       "Page.domContentEventFired"},
      {"another frame's start", {{"Page.frameStartedLoading", {{"frameId", "child"}}}, {"Page.loadEventFired", load}},
       "waitingForNavigationStart"},
      {"the URL already shown, requested again",
       {{"Page.frameNavigated", {{"frame", frame("main", "https://a.test/next")}}}, {"Page.loadEventFired", load}},
       "Page.loadEventFired"},
      {"a main-frame commit still showing the page left",
       {{"Page.frameNavigated", {{"frame", frame("main", "https://a.test/page")}}}, {"Page.loadEventFired", load}},
       "waitingForNavigationStart"},
      {"a main-frame move within its document",
       {{"Page.navigatedWithinDocument", {{"frameId", "main"}, {"url", "https://a.test/page#part"}}}},
       "Page.navigatedWithinDocument"},
      {"a sub-frame's move within its document",
       {{"Page.navigatedWithinDocument", {{"frameId", "child"}, {"url", "https://b.test/frame#part"}}}},
       "waitingForNavigationStart"},
      {"a same-document move without a frame",
       {{"Page.navigatedWithinDocument", {{"url", "https://a.test/next"}}}},
       "waitingForNavigationStart"},
      {"a push of the page left while a new document is on its way",
       {{"Page.navigatedWithinDocument", {{"frameId", "main"}, {"url", "https://a.test/page?pushed"}}},
        {"Page.frameStartedLoading", mainStart}},
       "navigationStarted",
       true},
      {"a restore from the back-forward cache",
       {{"Page.frameNavigated",
         {{"frame", frame("main", "https://a.test/next")}, {"type", "BackForwardCacheRestore"}}}},
       "Page.frameNavigated"},
      {"a sub-frame's blocked navigation",
       {{"Page.navigationBlocked", {{"resourceType", "subFrame"}}}, {"Page.frameStartedLoading", mainStart}},
       "navigationStarted"},
      {"a block without parameters", {{"Page.navigationBlocked", {}}}, "browserProgram.pageNavigationBlocked"},
      {"a block of another kind", {{"Page.navigationBlocked", {{"resourceType", "mainFrame"}}}},
       "browserProgram.pageNavigationBlocked"},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.name);
    foundation::VirtualClock clock;
    testing::ScriptedPageEvents connection;
    for (const auto& [method, parameters] : script.events) connection.event(method, parameters);
    CorvaneZurireviDebuggerPageSession session(connection, clock, {"instance", "connection", 7},
                                               CorvaneZurireviPageOperation::navigate,
                                               clock.now() + std::chrono::seconds(10));
    auto ended = awaitNavigationCompletion(session, "subscription-1", kNavigationLeftDocument, kNavigationRequestedURL,
                                           script.newDocumentAnnounced);
    if (ended) {
      EXPECT_EQ(ended->method, script.outcome);
    } else if (ended.error().kind() == Failure::Case::pageNavigationTimedOut) {
      const auto& timedOut = ended.error().payloadAs<NavigationTimedOutPayload>();
      EXPECT_EQ(timedOut.lastObservedState, script.outcome);
      EXPECT_EQ(timedOut.url, kNavigationRequestedURL);
      EXPECT_EQ(timedOut.timeoutMilliseconds, 10'000);
    } else {
      EXPECT_EQ(ended.error().code(), script.outcome);
      EXPECT_EQ(ended.error().payloadAs<std::string>(), kNavigationRequestedURL);
    }
  }
}

TEST(NavigationObservationScript, ChecksTheNavigateAnswer) {
  const std::string longID(1025, 'f');
  const std::vector<std::pair<foundation::Json, std::string>> answers = {
      {JsonObject{{"frameId", "main"}}, ""},
      {JsonObject{{"frameId", "main"}, {"errorText", ""}, {"isDownload", false}, {"loaderId", "l"}}, ""},
      {JsonObject{{"frameId", "main"}, {"errorText", 3}, {"isDownload", "yes"}, {"loaderId", 5}}, ""},
      {foundation::JsonArray{}, "browserProgram.pageNavigationObservationInvalid"},
      {JsonObject{}, "browserProgram.pageNavigationObservationInvalid"},
      {JsonObject{{"frameId", "child"}}, "browserProgram.pageNavigationObservationInvalid"},
      {JsonObject{{"frameId", longID}}, "browserProgram.pageNavigationObservationInvalid"},
      {JsonObject{{"frameId", "main"}, {"errorText", "net::ERR_NAME_NOT_RESOLVED"}},
       "browserProgram.pageNavigationRejected"},
      {JsonObject{{"frameId", "main"}, {"isDownload", true}}, "browserProgram.pageNavigationBecameDownload"},
      {JsonObject{{"frameId", "main"}, {"isDownload", true}, {"errorText", "net::ERR_ABORTED"}},
       "browserProgram.pageNavigationBecameDownload"},
      {JsonObject{{"frameId", "main"}, {"loaderId", ""}}, "browserProgram.pageNavigationObservationInvalid"},
  };
  for (const auto& [answer, code] : answers) {
    const auto checked = validateNavigateResponse(answer, kNavigationRequestedURL, "main");
    EXPECT_EQ(checked ? "" : checked.error().code(), code) << foundation::writeJson(answer).value_or("");
  }
}

TEST(NavigationObservationScript, AnUnsubscribeFailureNeverHidesTheBodysOutcome) {
  const auto bodyFailure = Failure::pageNavigationBlocked("https://a.test/");
  const auto unsubscribeFailure = Failure::browserCommandDeadlineExceeded("debugger.onEvent.unsubscribe");
  using Outcome = std::expected<int, Failure>;
  EXPECT_EQ(settlePageEventSubscription<int>(Outcome(1), std::nullopt), Outcome(1));
  EXPECT_EQ(settlePageEventSubscription<int>(Outcome(1), unsubscribeFailure),
            Outcome(std::unexpected(unsubscribeFailure)));
  EXPECT_EQ(settlePageEventSubscription<int>(Outcome(std::unexpected(bodyFailure)), std::nullopt),
            Outcome(std::unexpected(bodyFailure)));
  EXPECT_EQ(settlePageEventSubscription<int>(Outcome(std::unexpected(bodyFailure)), unsubscribeFailure),
            Outcome(std::unexpected(Failure::withCleanupFailure(bodyFailure, "debuggerEventUnsubscribe",
                                                                unsubscribeFailure))));
}

class NavigationStageScript : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_.answer("Page.getFrameTree", testing::frameTreeOf("main", "loader-1", kNavigationLeftDocument.url));
  }

  std::expected<BrowserProgramJSONValue, Failure> navigate() {
    const BrowserPageTarget target{"instance", "connection", 7};
    const std::string url(kNavigationRequestedURL);
    const foundation::Json arguments = JsonObject{{"target", target.jsonValue()}, {"url", url}};
    approval_ = *BrowserProgramActionApprovalRequest::makeNavigate(target, url, arguments, "subcall-1");
    return navigatePage(connection_, clock_, {target, url}, approval_, *invocation_);
  }

  foundation::VirtualClock clock_;
  testing::ScriptedPageEvents connection_;
  BrowserProgramActionApprovalRequest approval_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(NavigationStageScript, ACommandThatMayHaveReachedTheBrowserHasAnUnknownOutcome) {
  connection_.fail("Page.navigate",
                   Failure::inConnectionBroker(Failure::bridgeDisconnected(), "connection.call", true));
  auto result = navigate();
  ASSERT_FALSE(result);
  const auto& unknown = result.error().innermostFailure();
  ASSERT_EQ(unknown.kind(), Failure::Case::outcomeUnknownAfterDispatch) << unknown.code();
  EXPECT_EQ(unknown.payloadAs<OperationReasonPayload>().method, "browser.page.navigate");
  EXPECT_EQ(unknown.payloadAs<OperationReasonPayload>().operationDigest, approval_.operationDigest);
  EXPECT_EQ(connection_.unsubscribed, std::vector<std::string>{"subscription-1"});
}

TEST_F(NavigationStageScript, ACommandThatNeverLeftAndACancellationStandAsTheyCame) {
  for (const auto& failure : {Failure::inConnectionBroker(Failure::bridgeDisconnected(), "connection.call", false),
                              Failure::inConnectionBroker(Failure::programCancelled(), "connection.call", true)}) {
    connection_.fail("Page.navigate", failure);
    auto result = navigate();
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().innermostFailure().kind(), Failure::Case::outcomeUnknownAfterDispatch)
        << result.error().code();
  }
}

TEST_F(NavigationStageScript, AFailedUnsubscribeRidesAroundTheWaitsFailure) {
  connection_.answer("Page.navigate", JsonObject{{"frameId", "main"}, {"loaderId", "loader-2"}});
  connection_.unsubscribeFailure = Failure::browserCommandDeadlineExceeded("debugger.onEvent.unsubscribe");
  auto result = navigate();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            Failure::withCleanupFailure(Failure::pageNavigationTimedOut(std::string(kNavigationRequestedURL), 10'000,
                                                                        "waitingForNavigationStart"),
                                        "debuggerEventUnsubscribe", *connection_.unsubscribeFailure));
}

}  // namespace
}  // namespace browser_provider
