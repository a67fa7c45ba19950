#include "browser_provider/page_waiters/navigation/browser_navigation_waiter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/persistent_observers/tab_observation/testing/poll_until_result.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::ScriptedObservedTab;
using Waiter = CorvaneZurireviBrowserNavigationWaiter;

const BrowserPageTarget kNavigationTarget{"instance-1", "connection-1", testing::kObservedTabID};

Waiter navigationWaiter(const ScriptedObservedTab& tab, BrowserNavigationWaitKind kind,
                        std::int64_t timeoutMilliseconds = 10'000) {
  return Waiter("request-1", "invocation-1",
                BrowserNavigationWaitRequest{kNavigationTarget, std::move(kind), timeoutMilliseconds}, tab.connection(),
                tab.broker());
}

// Polls as the run loop does until a result comes; none after `polls` polls.
std::optional<Waiter::Result> pollForResult(Waiter& waiter, int polls = 400) {
  for (int poll = 0; poll < polls; ++poll) {
    if (auto result = waiter.poll()) return result;
  }
  return std::nullopt;
}

Json success(std::string_view url, std::string_view triggeringEvent) {
  return JsonObject{{"status", "succeeded"},
                    {"target", JsonObject{{"browserInstanceId", "instance-1"},
                                          {"connectionId", "connection-1"},
                                          {"tabId", testing::kObservedTabID}}},
                    {"url", std::string(url)},
                    {"triggeringEvent", std::string(triggeringEvent)},
                    {"contentTrust", "untrustedBrowserContent"},
                    {"uncertainty", JsonArray{}},
                    {"availableNextSteps", JsonArray{}},
                    {"decisionRequired", false}};
}

JsonObject frameNavigated(std::string url, std::string frameID = "F1") {
  return {{"frame", JsonObject{{"id", std::move(frameID)}, {"loaderId", "L2"}, {"url", std::move(url)}}}};
}

void expectEverythingReleased(ScriptedObservedTab& tab, std::size_t subscriptions = 1) {
  EXPECT_EQ(tab.count("debugger.lease.acquire"), 1U);
  EXPECT_EQ(tab.count("debugger.lease.release"), 1U);
  EXPECT_EQ(tab.count("debugger.subscribe"), subscriptions);
  EXPECT_EQ(tab.count("debugger.unsubscribe"), subscriptions);
}

TEST(BrowserNavigationWaiter, ConditionHoldingAlreadyNeedsNoSubscription) {
  for (const auto& waitUntil : {std::optional<std::string>(), std::optional<std::string>("commit")}) {
    ScriptedObservedTab tab;
    auto waiter = navigationWaiter(tab, BrowserNavigationURLWait{"https://a.test/*", waitUntil});
    ASSERT_TRUE(waiter.prepare().has_value());
    EXPECT_EQ(pollForResult(waiter, 1), Waiter::Result(success("https://a.test/page", "currentState")));
    EXPECT_FALSE(waiter.poll().has_value());
    EXPECT_EQ(tab.requestNames(),
              (std::vector<std::string>{"tabs.query", "debugger.lease.acquire", "sendCommand Page.getFrameTree",
                                        "debugger.lease.release"}));
  }
  ScriptedObservedTab interactive;
  interactive.with([](auto& state) { state.readyState = "interactive"; });
  auto loaded = navigationWaiter(interactive, BrowserNavigationLoadStateWait{"domcontentloaded"});
  ASSERT_TRUE(loaded.prepare().has_value());
  EXPECT_EQ(loaded.poll(), Waiter::Result(success("https://a.test/page", "currentState")));
  expectEverythingReleased(interactive, 0);
  const auto evaluations = interactive.argumentsOf("sendCommand Runtime.evaluate");
  ASSERT_EQ(evaluations.size(), 1U);
  EXPECT_EQ(evaluations[0], Json(JsonObject{{"expression", "document.readyState"},
                                            {"returnByValue", true},
                                            {"awaitPromise", false},
                                            {"includeCommandLineAPI", false},
                                            {"silent", true},
                                            {"userGesture", false}}));
}

TEST(BrowserNavigationWaiter, MainFrameNavigationSatisfiesAndOtherFramesAreIgnored) {
  ScriptedObservedTab tab;
  auto waiter = navigationWaiter(tab, BrowserNavigationURLWait{"**/done", std::nullopt});
  ASSERT_TRUE(waiter.prepare().has_value());
  EXPECT_FALSE(waiter.poll().has_value());
  JsonObject child = frameNavigated("https://b.test/done", "F2");
  child["frame"].ifObject()->emplace("parentId", "F1");
  tab.queueEvent("Page.frameNavigated", child);
  tab.queueEvent("Page.navigatedWithinDocument", {{"frameId", "F2"}, {"url", "https://b.test/x/done"}});
  tab.queueEvent("Page.frameNavigated", frameNavigated("https://b.test/other", "F3"));
  tab.queueEvent("Page.frameNavigated", frameNavigated("https://a.test/flow/not-yet"));
  EXPECT_FALSE(waiter.poll().has_value());
  tab.with([](auto& state) { state.url = "https://a.test/flow/done"; });
  tab.queueEvent("Page.frameNavigated", frameNavigated("https://a.test/flow/done"));
  EXPECT_EQ(pollForResult(waiter), Waiter::Result(success("https://a.test/flow/done", "Page.frameNavigated")));
  expectEverythingReleased(tab);
  const auto& subscribe = tab.with([](auto& state) { return state.seen.at(3); });
  EXPECT_EQ(subscribe.operation, "debugger.subscribe");
  EXPECT_EQ(subscribe.arguments.at("eventMethods"),
            Json(JsonArray{"Page.domContentEventFired", "Page.frameNavigated", "Page.lifecycleEvent",
                           "Page.loadEventFired", "Page.navigatedWithinDocument"}));
  EXPECT_EQ(subscribe.arguments.at("dialogInterruptionSource"), Json(false));
  EXPECT_EQ(tab.count("sendCommand Page.enable"), 1U);
  EXPECT_FALSE(waiter.cancel().has_value());
  EXPECT_EQ(tab.count("debugger.lease.release"), 1U);
}

TEST(BrowserNavigationWaiter, SameDocumentChangeOfTheMainFrameSatisfies) {
  ScriptedObservedTab tab;
  auto waiter = navigationWaiter(tab, BrowserNavigationURLWait{"https://a.test/page#**", std::nullopt});
  ASSERT_TRUE(waiter.prepare().has_value());
  tab.with([](auto& state) { state.url = "https://a.test/page#step/2"; });
  tab.queueEvent("Page.navigatedWithinDocument", {{"frameId", "F1"}, {"url", "https://a.test/page#step/2"}});
  EXPECT_EQ(pollForResult(waiter),
            Waiter::Result(success("https://a.test/page#step/2", "Page.navigatedWithinDocument")));
  expectEverythingReleased(tab);
}

TEST(BrowserNavigationWaiter, NavigationEndedDuringPreparationIsSeenByASecondRead) {
  // The browser reports no event of a navigation that ends before Page.enable.
  ScriptedObservedTab tab;
  tab.with([](auto& state) { state.urlOnPageEnable = "https://a.test/flow/done"; });
  auto waiter = navigationWaiter(tab, BrowserNavigationURLWait{"**/done", "load"});
  ASSERT_TRUE(waiter.prepare().has_value());
  EXPECT_EQ(waiter.poll(), Waiter::Result(success("https://a.test/flow/done", "currentState")));
  expectEverythingReleased(tab);
  EXPECT_EQ(tab.count("sendCommand Page.getFrameTree"), 2U);
}

TEST(BrowserNavigationWaiter, LoadStateReachedLaterSatisfiesAURLWaitWithWaitUntil) {
  ScriptedObservedTab tab;
  auto waiter = navigationWaiter(tab, BrowserNavigationURLWait{"https://a.test/next", "load"});
  ASSERT_TRUE(waiter.prepare().has_value());
  tab.with([](auto& state) {
    state.url = "https://a.test/next";
    state.readyState = "loading";
  });
  tab.queueEvent("Page.frameNavigated", frameNavigated("https://a.test/next"));
  EXPECT_FALSE(pollForResult(waiter, 3).has_value());
  tab.queueEvent("Page.domContentEventFired", {{"timestamp", 1.0}});
  tab.with([](auto& state) { state.readyState = "interactive"; });
  EXPECT_FALSE(pollForResult(waiter, 3).has_value());
  tab.with([](auto& state) { state.readyState = "complete"; });
  tab.queueEvent("Page.loadEventFired", {{"timestamp", 2.0}});
  EXPECT_EQ(pollForResult(waiter), Waiter::Result(success("https://a.test/next", "Page.loadEventFired")));
  expectEverythingReleased(tab);
}

TEST(BrowserNavigationWaiter, DeadlineReleasesSubscriptionAndLeaseBeforeTimingOut) {
  // Long enough that preparing, a few requests over the socket, ends well before it on a loaded machine.
  constexpr std::int64_t kTimeout = 1'000;
  ScriptedObservedTab tab;
  tab.with([](auto& state) { state.readyState = "loading"; });
  auto waiter = navigationWaiter(tab, BrowserNavigationLoadStateWait{"load"}, kTimeout);
  ASSERT_TRUE(waiter.prepare().has_value());
  tab.queueEvent("Page.domContentEventFired", {{"timestamp", 1.0}});
  const auto timedOut = BrowserProgramFailure::pageWaitTimedOut("load", "load", kTimeout, "not-satisfied");
  EXPECT_EQ(testing::pollUntilResult(waiter), Waiter::Result(std::unexpected(timedOut)));
  expectEverythingReleased(tab);
  const auto polls = tab.count("connection.event.poll");
  EXPECT_GE(polls, 1U);
  EXPECT_FALSE(waiter.poll().has_value());
  EXPECT_FALSE(waiter.cancel().has_value());
  EXPECT_EQ(tab.count("debugger.lease.release"), 1U);

  ScriptedObservedTab urlTab;
  auto urlWaiter = navigationWaiter(urlTab, BrowserNavigationURLWait{"**/never", std::nullopt}, kTimeout);
  ASSERT_TRUE(urlWaiter.prepare().has_value());
  EXPECT_EQ(testing::pollUntilResult(urlWaiter), Waiter::Result(std::unexpected(BrowserProgramFailure::pageWaitTimedOut(
                                                     "url", "**/never", kTimeout, "not-satisfied"))));
  expectEverythingReleased(urlTab);
}

TEST(BrowserNavigationWaiter, TabMissingFromTheListFailsBeforeAnyLease) {
  ScriptedObservedTab tab;
  tab.with([](auto& state) { state.listedTabs = {3, 9}; });
  auto waiter = navigationWaiter(tab, BrowserNavigationLoadStateWait{"load"});
  EXPECT_EQ(waiter.prepare(),
            std::unexpected(BrowserProgramFailure::pageWaitObservationInvalid("navigation-wait-target-tab-not-found")));
  EXPECT_EQ(tab.requestNames(), std::vector<std::string>{"tabs.query"});
}

TEST(BrowserNavigationWaiter, MalformedFrameTreesAndReadyStatesFailPreparation) {
  const auto frameTree = [](JsonObject frame) { return Json(JsonObject{{"frameTree", JsonObject{{"frame", frame}}}}); };
  const auto evaluation = [](Json result) { return Json(JsonObject{{"result", std::move(result)}}); };
  const std::string longest(8'192, 'f');
  const struct {
    std::string_view name;
    std::optional<Json> frameTree;
    std::optional<Json> evaluation;
    std::optional<std::string_view> evidence;  // none: preparation succeeds
  } cases[] = {
      {"longest ids", frameTree({{"id", longest}, {"loaderId", longest}, {"url", ""}}), std::nullopt, std::nullopt},
      {"empty frame id", frameTree({{"id", ""}, {"loaderId", "L1"}, {"url", "u"}}), std::nullopt,
       "navigation-wait-main-frame-invalid"},
      {"frame id too long", frameTree({{"id", longest + "f"}, {"loaderId", "L1"}, {"url", "u"}}), std::nullopt,
       "navigation-wait-main-frame-invalid"},
      {"no loader", frameTree({{"id", "F1"}, {"url", "u"}}), std::nullopt, "navigation-wait-main-frame-invalid"},
      {"no frame", Json(JsonObject{{"frameTree", JsonObject{}}}), std::nullopt, "navigation-wait-main-frame-invalid"},
      {"no URL", frameTree({{"id", "F1"}, {"loaderId", "L1"}}), std::nullopt, "navigation-wait-frame-url-invalid"},
      {"exception", std::nullopt,
       Json(JsonObject{{"result", JsonObject{{"value", "complete"}}}, {"exceptionDetails", JsonObject{}}}),
       "navigation-ready-state-invalid"},
      {"state not a text", std::nullopt, evaluation(JsonObject{{"value", 4}}), "navigation-ready-state-invalid"},
      {"no result", std::nullopt, Json(JsonObject{}), "navigation-ready-state-invalid"},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    ScriptedObservedTab tab;
    tab.with([&](auto& state) {
      state.frameTree = rule.frameTree;
      if (rule.evaluation) state.commandResults["Runtime.evaluate"] = *rule.evaluation;
    });
    auto waiter = navigationWaiter(tab, BrowserNavigationLoadStateWait{"load"});
    if (rule.evidence) {
      EXPECT_EQ(waiter.prepare(),
                std::unexpected(BrowserProgramFailure::pageWaitObservationInvalid(std::string(*rule.evidence))));
    } else {
      EXPECT_TRUE(waiter.prepare().has_value());
      EXPECT_FALSE(waiter.cancel().has_value());
    }
    EXPECT_EQ(tab.count("debugger.subscribe"), 0U);
    EXPECT_EQ(tab.count("debugger.lease.release"), 1U);
  }
}

TEST(BrowserNavigationWaiter, FailedPreparationReleasesAndReportsTheCleanupFailures) {
  const auto enableFailed = BrowserProgramFailure::debuggerCommandFailed("Page.enable", "API_ERROR", "no page");
  const auto detachFailed = BrowserProgramFailure::debuggerDetachFailed("API_ERROR", "gone");
  ScriptedObservedTab tab;
  tab.with([](auto& state) { state.readyState = "loading"; });
  tab.fail("sendCommand Page.enable", enableFailed);
  tab.fail("debugger.lease.release", detachFailed);
  auto waiter = navigationWaiter(tab, BrowserNavigationLoadStateWait{"load"});
  const auto prepared = waiter.prepare();
  ASSERT_FALSE(prepared.has_value());
  // The broker's failures come back as they decode, so they are compared by their evidence.
  EXPECT_EQ(prepared.error().evidenceJSON(),
            BrowserProgramFailure::withCleanupFailure(enableFailed, "navigationWaiterPreparationCleanup", detachFailed)
                .evidenceJSON());
  expectEverythingReleased(tab);
}

TEST(BrowserNavigationWaiter, ObservationFailuresAndFailedReleasesEndTheWait) {
  ScriptedObservedTab fragment;
  auto invalid = navigationWaiter(fragment, BrowserNavigationURLWait{"**/done", std::nullopt});
  ASSERT_TRUE(invalid.prepare().has_value());
  JsonObject event = frameNavigated("https://a.test/done");
  event["frame"].ifObject()->emplace("urlFragment", "top");
  fragment.queueEvent("Page.frameNavigated", event);
  EXPECT_EQ(pollForResult(invalid), Waiter::Result(std::unexpected(BrowserProgramFailure::pageWaitObservationInvalid(
                                        "navigation-wait-frame-url-fragment-invalid"))));
  expectEverythingReleased(fragment);

  ScriptedObservedTab malformed;
  auto undecodable = navigationWaiter(malformed, BrowserNavigationURLWait{"**/done", std::nullopt});
  ASSERT_TRUE(undecodable.prepare().has_value());
  malformed.with([](auto& state) { state.events.push_back(JsonArray{}); });
  EXPECT_EQ(pollForResult(undecodable),
            Waiter::Result(std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(
                "debugger.event.dequeue", "connection-broker-result-invalid"))));
  expectEverythingReleased(malformed);

  const auto detachFailed = BrowserProgramFailure::debuggerDetachFailed("API_ERROR", "gone");
  ScriptedObservedTab released;
  released.fail("debugger.lease.release", detachFailed);
  auto satisfied = navigationWaiter(released, BrowserNavigationLoadStateWait{"load"});
  ASSERT_TRUE(satisfied.prepare().has_value());
  EXPECT_EQ(satisfied.poll(),
            Waiter::Result(std::unexpected(BrowserProgramFailure::pageWaitCleanupFailed(
                "navigation-wait-succeeded", detachFailed.code(), "navigation waiter cleanup failed"))));

  ScriptedObservedTab cancelled;
  cancelled.with([](auto& state) { state.readyState = "loading"; });
  cancelled.fail("debugger.unsubscribe", detachFailed);
  cancelled.fail("debugger.lease.release", detachFailed);
  auto pending = navigationWaiter(cancelled, BrowserNavigationLoadStateWait{"load"});
  ASSERT_TRUE(pending.prepare().has_value());
  EXPECT_FALSE(pending.poll().has_value());
  EXPECT_EQ(pending.cancel(), BrowserProgramFailure::pageWaitCleanupFailed(
                                  "navigation-wait-cancelled", detachFailed.code() + "; " + detachFailed.code(),
                                  "navigation waiter cleanup failed"));
  EXPECT_FALSE(pending.cancel().has_value());
  EXPECT_FALSE(pending.poll().has_value());
  expectEverythingReleased(cancelled);
}

}  // namespace
}  // namespace browser_provider
