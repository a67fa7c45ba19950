// The reload wait and the reload's stage mapping on scripted events and answers: which main-frame events
// start the new document, what ends the wait, and an answer to the reload that is not an empty object.
#include "browser_provider/page_operations/reload/reload_observation.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_operations/navigation/testing/scripted_page_events.hpp"
#include "browser_provider/page_operations/reload/page_reload.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"

namespace browser_provider {
namespace {

using foundation::JsonObject;
using Failure = BrowserProgramFailure;

const BrowserPageMainFrame kReloadSource{"main", "loader-1", "https://a.test/page"};

TEST(ReloadObservationScript, EndsOnANewDocumentOfTheSameFrame) {
  const JsonObject load{{"timestamp", 1.0}};
  struct Row {
    std::string name;
    std::vector<std::pair<std::string, JsonObject>> events;
    std::string newLoader;  // of the frame read after the load event
    std::string outcome;    // the triggering event, the state of the time-out, or the failure's code
  };
  const std::vector<Row> rows = {
      {"a start, then the load", {{"Page.frameStartedLoading", {{"frameId", "main"}}}, {"Page.loadEventFired", load}},
       "loader-2", "Page.loadEventFired"},
      {"a commit without a loader counts as a start",
       {{"Page.frameNavigated", {{"frame", JsonObject{{"id", "main"}}}}}, {"Page.domContentEventFired", load}},
       "loader-2", "Page.domContentEventFired"},
      {"a commit of the source loader does not",
       {{"Page.frameNavigated", {{"frame", JsonObject{{"id", "main"}, {"loaderId", "loader-1"}}}}},
        {"Page.loadEventFired", load}},
       "loader-2", "waitingForNewDocument"},
      {"a move within the document never completes it",
       {{"Page.navigatedWithinDocument", {{"frameId", "main"}, {"url", "https://a.test/page#x"}}}}, "loader-2",
       "waitingForNewDocument"},
      {"a sub-frame's start", {{"Page.frameStartedLoading", {{"frameId", "child"}}}, {"Page.loadEventFired", load}},
       "loader-2", "waitingForNewDocument"},
      {"a start and nothing more", {{"Page.frameStartedLoading", {{"frameId", "main"}}}}, "loader-2",
       "newDocumentStarted"},
      {"the source loader still shown after the load",
       {{"Page.frameStartedLoading", {{"frameId", "main"}}}, {"Page.loadEventFired", load}}, "loader-1",
       "browserProgram.pageNavigationObservationInvalid"},
      {"a sub-frame's block is ignored, another fails",
       {{"Page.navigationBlocked", {{"resourceType", "subFrame"}}}, {"Page.navigationBlocked", {}}}, "loader-2",
       "browserProgram.pageNavigationBlocked"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    foundation::VirtualClock clock;
    testing::ScriptedPageEvents connection;
    connection.answer("Page.getFrameTree", testing::frameTreeOf("main", row.newLoader, kReloadSource.url));
    for (const auto& [method, parameters] : row.events) connection.event(method, parameters);
    CorvaneZurireviDebuggerPageSession session(connection, clock, {"instance", "connection", 7},
                                               CorvaneZurireviPageOperation::navigate,
                                               clock.now() + std::chrono::seconds(10));
    auto ended = awaitReloadCompletion(session, "subscription-1", kReloadSource);
    if (ended) {
      EXPECT_EQ(ended->triggeringEvent, row.outcome);
      EXPECT_EQ(ended->currentFrame.loaderID, row.newLoader);
    } else if (ended.error().kind() == Failure::Case::pageNavigationTimedOut) {
      EXPECT_EQ(ended.error().payloadAs<NavigationTimedOutPayload>().lastObservedState, row.outcome);
      EXPECT_EQ(ended.error().payloadAs<NavigationTimedOutPayload>().url, kReloadSource.url);
    } else {
      EXPECT_EQ(ended.error().code(), row.outcome);
    }
  }
}

TEST(ReloadObservationScript, AReloadAnsweredWithMembersHasAnUnknownOutcome) {
  testing::ScriptedPageEvents connection;
  connection.answer("Page.getFrameTree", testing::frameTreeOf("main", "loader-1", kReloadSource.url));
  connection.answer("Page.reload", JsonObject{{"unexpected", true}});
  foundation::VirtualClock clock;
  const BrowserPageTarget target{"instance", "connection", 7};
  const foundation::Json arguments = JsonObject{{"target", target.jsonValue()}};
  auto approval = BrowserProgramActionApprovalRequest::makeReload(target, kReloadSource, arguments, "subcall-1");
  ASSERT_TRUE(approval);
  auto invocation = page_state_testing::newInvocationContext();
  auto reloaded = reloadPage(connection, clock, target, *approval, *invocation);
  ASSERT_FALSE(reloaded);
  EXPECT_EQ(reloaded.error(), Failure::outcomeUnknownAfterDispatch("browser.page.reload", approval->operationDigest,
                                                                   "Page.reload-response-invalid", target.jsonValue()));
  EXPECT_EQ(connection.unsubscribed, std::vector<std::string>{"subscription-1"});
  auto unbound = reloadPage(connection, clock, target, BrowserProgramActionApprovalRequest{}, *invocation);
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error(), Failure::workerProtocolViolation("page.reload approval document binding missing"));
}

}  // namespace
}  // namespace browser_provider
