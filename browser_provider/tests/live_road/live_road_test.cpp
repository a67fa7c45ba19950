// The host connection and the broker over the live road of the fixture (live_road_fixture.hpp).
#include <gtest/gtest.h>

#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/file_wait.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace live_road;

class LiveRoadTest : public LiveRoadFixture {};

TEST_F(LiveRoadTest, ALeasedTabEvaluatesAChildSessionReachesTheOtherSiteAndLeasesDetachOnceAndAGoneTabIsTargetGone) {
  connection_ = connect();
  ASSERT_TRUE(connection_);
  const auto framesURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html");
  const auto tab = tabShowing(framesURL);
  ASSERT_TRUE(tab) << "no tab shows " << framesURL;
  const auto identity = callExtension("tabs", "get", {*tab});
  ASSERT_TRUE(identity.result) << identity.errorCode;
  EXPECT_EQ(*identity.result->find("id")->ifInteger(), *tab);
  EXPECT_GT(*identity.result->find("windowId")->ifInteger(), 0);
  EXPECT_EQ(callExtension("bookmarks", "getTree", {}).errorCode, "METHOD_NOT_FOUND");

  // A lease attaches with focus emulation; the page answers through the debugger.
  {
    const std::lock_guard guard(connection_->lock());
    const auto leased = connection_->acquireDebuggerLease(*tab, within(kWaitLimit));
    ASSERT_TRUE(leased) << leased.error().code();
  }
  EXPECT_EQ(evaluate(*tab, "1+1"), Json(2));
  EXPECT_EQ(evaluate(*tab, "document.hasFocus()"), Json(true));

  // The other site's frame is a target of its own, reached by a flat child session of the tab.
  std::string subscription;
  {
    const std::lock_guard guard(connection_->lock());
    auto prepared = connection_->prepareFlatSessionRouting(*tab, within(kWaitLimit));
    ASSERT_TRUE(prepared) << prepared.error().code();
    subscription = *prepared;
  }
  const auto autoAttach = sendCommand({{"tabId", *tab}}, "Target.setAutoAttach",
                                      {{"autoAttach", true}, {"waitForDebuggerOnStart", false}, {"flatten", true}});
  ASSERT_TRUE(autoAttach.result) << autoAttach.errorCode;
  std::optional<std::string> childSession;
  const auto until = HostLinkClock::now() + kWaitLimit;
  while (!childSession && HostLinkClock::now() < until) {
    const std::lock_guard guard(connection_->lock());
    auto event = connection_->waitForDebuggerEvent(subscription, until);
    ASSERT_TRUE(event) << event.error().code();
    if (!*event || (*event)->method != "Target.attachedToTarget") continue;
    const Json parameters((*event)->parameters);
    const auto* url = parameters.find("targetInfo") ? parameters.find("targetInfo")->findString("url") : nullptr;
    if (url != nullptr && url->starts_with(pages_->url(stand_ins::kFixtureSiteB, "/"))) {
      childSession = *parameters.findString("sessionId");
    }
  }
  ASSERT_TRUE(childSession) << "no child session for the other site's frame";
  EXPECT_EQ(evaluate(*tab, "location.host", childSession),
            Json(std::string(stand_ins::kFixtureSiteB) + ":" + std::to_string(pages_->port())));
  EXPECT_EQ(sendCommand({{"tabId", *tab}, {"sessionId", "not-a-session-of-this-tab"}}, "Runtime.evaluate",
                        {{"expression", "1"}})
                .errorCode,
            "browserProgram.zurireviResponseInvalid");
  const auto requests = pages_->requests();
  EXPECT_TRUE(std::ranges::any_of(requests, [&](const auto& request) {
    return request.target == "/pages/child.html" &&
           request.header("Host") == std::string(stand_ins::kFixtureSiteB) + ":" + std::to_string(pages_->port());
  }));

  // Two leases, one detach: the first release leaves the debugger attached, the second detaches it.
  {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->acquireDebuggerLease(*tab, within(kWaitLimit)));
    EXPECT_EQ(connection_->debuggerLeaseCount(*tab), 2);
    ASSERT_TRUE(connection_->releaseDebuggerLease(*tab, within(kWaitLimit)));
  }
  EXPECT_EQ(evaluate(*tab, "2+2"), Json(4));
  {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->releaseDebuggerLease(*tab, within(kWaitLimit)));
    EXPECT_EQ(connection_->debuggerLeaseCount(*tab), 0);
  }
  EXPECT_EQ(sendCommand({{"tabId", *tab}}, "Runtime.evaluate", {{"expression", "1"}}).errorCode, "NOT_ATTACHED");

  // A tab that closed under its lease: every call on it is TARGET_GONE, and its lease is forgotten.
  {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->acquireDebuggerLease(*tab, within(kWaitLimit)));
  }
  ASSERT_EQ(evaluate(*tab, "window.open('/pages/done.html', '_blank') !== null"), Json(true));
  const auto popup = tabShowing(pages_->url(stand_ins::kFixtureSiteA, "/pages/done.html"));
  ASSERT_TRUE(popup);
  {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->acquireDebuggerLease(*popup, within(kWaitLimit)));
    ASSERT_TRUE(connection_->prepareFlatSessionRouting(*popup, within(kWaitLimit)));
  }
  EXPECT_EQ(evaluate(*popup, "document.title"), Json("Done"));
  (void)evaluate(*popup, "window.close()");
  // The debugger's detachment comes back as an onDetach event, which ends the tab's root attachment.
  EXPECT_TRUE(firstWithin(kWaitLimit, [&]() -> std::optional<bool> {
    const std::lock_guard guard(connection_->lock());
    (void)connection_->pollZurireviEvents(HostLinkClock::now() + 200ms);
    return connection_->flatSessions().hasRoot(*popup) ? std::nullopt : std::optional(true);
  }));
  EXPECT_TRUE(firstWithin(kWaitLimit, [&] {
    return callExtension("tabs", "get", {*popup}).errorCode == "TARGET_GONE" ? std::optional(true) : std::nullopt;
  }));
  EXPECT_EQ(sendCommand({{"tabId", *popup}}, "Runtime.evaluate", {{"expression", "1"}}).errorCode, "TARGET_GONE");
  {
    const std::lock_guard guard(connection_->lock());
    EXPECT_EQ(answerOf(connection_->callDebugger("attach", {JsonObject{{"tabId", *popup}}, "1.3"}, within(kWaitLimit),
                                                 ZurireviResultContract::voidResult))
                  .errorCode,
              "TARGET_GONE");
    const auto stale = connection_->acquireDebuggerLease(*popup, within(kWaitLimit));
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().payloadAs<ZurireviErrorPayload>().code, "NOT_ATTACHED");
    ASSERT_TRUE(connection_->discardGoneTabLease(*popup));
    EXPECT_EQ(connection_->debuggerLeaseCount(*popup), 0);
    // The tab the popup came from still has its lease and its attachment.
    EXPECT_EQ(connection_->debuggerLeaseCount(*tab), 1);
  }
  EXPECT_EQ(evaluate(*tab, "3+3"), Json(6));
  EXPECT_TRUE(connection_->isAlive());
}

TEST_F(LiveRoadTest, LargeMessagesCrossInChunksBothWaysAndADownloadReachesItsSubscriptionsUntilComplete) {
  connection_ = connect();
  ASSERT_TRUE(connection_);
  const auto tab = tabShowing(pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html"));
  ASSERT_TRUE(tab);
  lease(*tab);
  ASSERT_FALSE(HasFailure());
  // Answers over half a chunk leave the extension in chunks of 512 KiB of UTF-8, cut inside a character
  // where one lies across the cut; long expressions reach it in chunks of the host, joined the same way.
  const auto repeated = [](std::string_view text, std::size_t count) {
    std::string whole;
    for (std::size_t i = 0; i < count; ++i) whole.append(text);
    return whole;
  };
  const struct {
    std::string expression;
    Json answer;
  } cases[] = {
      {"'x'.repeat(1048576)", Json(std::string(1'048'576, 'x'))},
      {"'x' + '\u20ac'.repeat(600000)", Json("x" + repeated("\u20ac", 600'000))},
      {"'ab' + '\U0001F600'.repeat(200000)", Json("ab" + repeated("\U0001F600", 200'000))},
      {"'" + std::string(700'000, 'y') + "'.length", Json(700'000)},
      {"'z" + repeated("\u00fc", 350'000) + "'.length", Json(350'001)},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(evaluate(*tab, each.expression), each.answer) << each.expression.substr(0, 40);
  }

  std::string created;
  std::string changed;
  {
    const std::lock_guard guard(connection_->lock());
    using Name = CorvaneZurireviDownloadEventName;
    auto createdSubscription = connection_->subscribeDownloadEvents(Name::created, within(kWaitLimit));
    auto changedSubscription = connection_->subscribeDownloadEvents(Name::changed, within(kWaitLimit));
    ASSERT_TRUE(createdSubscription && changedSubscription);
    created = *createdSubscription;
    changed = *changedSubscription;
  }
  (void)evaluate(*tab, "location.assign('/download/attachment/report.txt')");

  std::optional<Json> item;
  bool complete = false;
  const auto until = HostLinkClock::now() + kWaitLimit;
  while (!complete && HostLinkClock::now() < until) {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->pollZurireviEvents(HostLinkClock::now() + 200ms));
    auto& subscriptions = connection_->subscriptions();
    for (auto event = subscriptions.dequeueDownload(created); event && *event;
         event = subscriptions.dequeueDownload(created)) {
      item = (*event)->payload;
    }
    for (auto event = subscriptions.dequeueDownload(changed); event && *event;
         event = subscriptions.dequeueDownload(changed)) {
      const auto* state = (*event)->payload.find("state");
      if (state != nullptr && state->findString("current") != nullptr && *state->findString("current") == "complete") {
        complete = true;
      }
    }
  }
  ASSERT_TRUE(item) << "no download was created";
  EXPECT_EQ(*item->findString("url"), pages_->url(stand_ins::kFixtureSiteA, "/download/attachment/report.txt"));
  EXPECT_TRUE(complete);
  EXPECT_TRUE(
      foundation::testing::waitForFileContaining(downloads() / "report.txt", "fixture download report.txt\n", kWaitLimit));
  {
    const std::lock_guard guard(connection_->lock());
    EXPECT_TRUE(connection_->unsubscribeDownloadEvents(created, within(kWaitLimit)));
    EXPECT_TRUE(connection_->unsubscribeDownloadEvents(changed, within(kWaitLimit)));
  }
}

TEST_F(LiveRoadTest, TheBrokerProcessAndTheProvidersClientDriveATabAndAClosedClientsLeasesAreAllReleased) {
  startBroker();
  ASSERT_FALSE(HasFailure());
  const auto client = brokerClient();
  const auto record = brokerRecord(*client);
  ASSERT_TRUE(record) << "the broker holds no connection:\n" << brokerDiagnostics();
  const BrowserConnectionBrokerTarget target{record->browserInstanceID, record->connectionID};
  CorvaneZurireviBrowserConnection connection(*record, client);

  int dispatched = 0;
  const auto framesURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html");
  const auto tab = brokerTabShowing(*client, target, framesURL);
  ASSERT_TRUE(tab) << "no tab shows " << framesURL;

  // A call that reaches the host reports its dispatch once, before its answer.
  ASSERT_TRUE(connection.acquireDebuggerLease(*tab, std::chrono::steady_clock::now() + kWaitLimit));
  dispatched = 0;
  const auto sum = brokerCall(*client, target, "debugger", "sendCommand", evaluation(*tab, "1+1"), dispatched);
  ASSERT_TRUE(sum.result) << sum.errorCode;
  EXPECT_EQ(*sum.result->find("result")->find("value"), Json(2));
  EXPECT_EQ(dispatched, 1);
  // One refused before it is sent reports none.
  dispatched = 0;
  JsonArray stranger = evaluation(*tab, "1");
  stranger[0] = JsonObject{{"tabId", *tab}, {"sessionId", "not-a-session-of-this-tab"}};
  EXPECT_FALSE(brokerCall(*client, target, "debugger", "sendCommand", std::move(stranger), dispatched).result);
  EXPECT_EQ(dispatched, 0);

  // A client holding two leases on the tab goes away: the broker releases both, which detaches the tab
  // once, so another client finds the debugger gone and attaches it afresh.
  ASSERT_TRUE(connection.acquireDebuggerLease(*tab, std::chrono::steady_clock::now() + kWaitLimit));
  client->disconnect();
  const auto other = brokerClient();
  const auto detached = firstWithin(kWaitLimit, [&]() -> std::optional<std::string> {
    const auto answer = brokerCall(*other, target, "debugger", "sendCommand", evaluation(*tab, "1"), dispatched);
    return answer.errorCode.empty() ? std::nullopt : std::optional(answer.errorCode);
  });
  EXPECT_EQ(detached, "NOT_ATTACHED");
  CorvaneZurireviBrowserConnection otherConnection(*record, other);
  ASSERT_TRUE(otherConnection.acquireDebuggerLease(*tab, std::chrono::steady_clock::now() + kWaitLimit));
  const auto again = brokerCall(*other, target, "debugger", "sendCommand", evaluation(*tab, "2+3"), dispatched);
  ASSERT_TRUE(again.result) << again.errorCode;
  EXPECT_EQ(*again.result->find("result")->find("value"), Json(5));
  EXPECT_TRUE(otherConnection.releaseDebuggerLease(*tab, std::chrono::steady_clock::now() + kWaitLimit));
}

}  // namespace
}  // namespace browser_provider
