#include "browser_provider/transport/host_connection/host_event_subscriptions.hpp"

#include <gtest/gtest.h>

#include "browser_provider/transport/host_connection/zurirevi_request_sequence.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
constexpr std::int64_t kEventTab = 4;

foundation::JsonObject eventMessage(std::string_view text) { return *testJSON(text).ifObject(); }

foundation::JsonObject onEvent(std::string_view subscription, std::string_view source, std::string_view method,
                               std::string_view parameters = "{}") {
  return eventMessage(std::string(R"({"kind":"api:event","namespace":"debugger","event":"onEvent","subscriptionId":")") +
                      std::string(subscription) + R"(","args":[)" + std::string(source) + ",\"" +
                      std::string(method) + "\"," + std::string(parameters) + "]}");
}

// Subscriptions on tab 4: "page" for the default methods, "console" for the console pair, "detach" for
// detachments; the registry has the tab attached and prepared.
struct SubscribedTab {
  SubscribedTab() : registry([] { return std::string("attachment"); }) {
    registry.recordRootAttachment(kEventTab);
    EXPECT_TRUE(registry.markTabPrepared(kEventTab).has_value());
    auto methods = defaultLifecycleEventMethods();
    methods.insert({"Page.javascriptDialogClosed", "Target.attachedToTarget"});
    EXPECT_TRUE(subscriptions.recordDebugger("page", {kEventTab, "onEvent", methods, false, false, {}}));
    EXPECT_TRUE(subscriptions.recordDebugger(
        "console", {kEventTab, "onEvent", {"Runtime.consoleAPICalled", "Runtime.exceptionThrown"}, false, false, {}}));
    EXPECT_TRUE(subscriptions.recordDebugger("detach", {kEventTab, "onDetach", {"Debugger.detached"}, false, false, {}}));
  }
  std::expected<void, HostEventRefusal> route(const foundation::JsonObject& message) {
    return subscriptions.routeDebuggerEvent(message, registry);
  }
  std::size_t buffered(std::string_view id) const { return subscriptions.debugger(id)->bufferedEvents.size(); }
  DebuggerFlatSessionRegistry registry;
  HostEventSubscriptions subscriptions;
};

TEST(HostConnectionRequestIDs, IdsCountInDecimalWithoutBound) {
  CorvaneZurireviRequestSequence sequence;
  std::vector<std::string> issued;
  for (int i = 0; i < 101; ++i) issued.push_back(sequence.next());
  EXPECT_EQ(issued[0], "1");
  EXPECT_EQ(issued[8], "9");
  EXPECT_EQ(issued[9], "10");
  EXPECT_EQ(issued[98], "99");
  EXPECT_EQ(issued[99], "100");
  EXPECT_EQ(sequence.lastIssued(), "101");
}

TEST(HostConnectionEventSubscriptions, TheMethodSetIsCheckedBeforeAnythingIsSubscribed) {
  EXPECT_EQ(debuggerEventMethodSet(std::nullopt).value().size(), 6u);
  EXPECT_TRUE(debuggerEventMethodSet(DebuggerEventMethods{"Page.loadEventFired"}).has_value());
  const DebuggerEventMethods refused[] = {{}, {""}, {std::string(1025, 'm')}, {std::string("a\0b", 3)}};
  for (const auto& methods : refused) {
    EXPECT_EQ(debuggerEventMethodSet(methods),
              std::unexpected(Failure::workerProtocolViolation("debugger event method set invalid")));
  }
}

TEST(HostConnectionEventSubscriptions, EventsAreBufferedOnlyForTheirTabAndMethods) {
  SubscribedTab tab;
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4})", "Page.loadEventFired", R"({"t":1})")));
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":5})", "Page.loadEventFired")));  // another tab: dropped
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4})", "Network.requestWillBeSent")));  // not subscribed
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4,"sessionId":"S1"})", "Page.frameNavigated")));
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4,"targetId":"T"})", "Page.frameNavigated")));
  EXPECT_EQ(tab.subscriptions.dequeueDebugger("page").value(),
            (CorvaneZurireviDebuggerLifecycleEvent{"Page.loadEventFired", {{"t", 1}}, false, std::nullopt}));
  EXPECT_EQ(tab.subscriptions.dequeueDebugger("page").value(),
            (CorvaneZurireviDebuggerLifecycleEvent{"Page.frameNavigated", {}, true, "S1"}));
  EXPECT_EQ(tab.subscriptions.dequeueDebugger("page").value(),
            (CorvaneZurireviDebuggerLifecycleEvent{"Page.frameNavigated", {}, true, std::nullopt}));
  EXPECT_EQ(tab.subscriptions.dequeueDebugger("page").value(), std::nullopt);
  EXPECT_EQ(tab.subscriptions.dequeueDebugger("gone"),
            std::unexpected(Failure::zurireviResponseInvalid("debugger.onEvent.dequeue", "subscription-not-active")));
}

TEST(HostConnectionEventSubscriptions, AnEventForAnotherTabLeavesTheRegistryAlone) {
  SubscribedTab tab;
  const auto attached = R"({"sessionId":"S1","targetInfo":{"targetId":"T1","type":"iframe"}})";
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":9})", "Target.attachedToTarget", attached)));
  EXPECT_TRUE(tab.registry.snapshot(kEventTab).value().children.empty());
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4})", "Target.attachedToTarget", attached)));
  EXPECT_EQ(tab.registry.snapshot(kEventTab).value().children.size(), 1u);
}

TEST(HostConnectionEventSubscriptions, AFullBufferDropsTheEventAndTheConsoleKeepsItsNewest) {
  SubscribedTab tab;
  for (std::size_t i = 0; i < kMaximumBufferedDebuggerEvents + 1; ++i) {
    EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4})", "Page.loadEventFired", "{\"n\":" + std::to_string(i) + "}")));
  }
  EXPECT_EQ(tab.buffered("page"), kMaximumBufferedDebuggerEvents);
  EXPECT_EQ(tab.subscriptions.debugger("page")->bufferedEvents.back().parameters.at("n"), foundation::Json(63));
  for (std::size_t i = 0; i < kMaximumBufferedConsoleEvents + 2; ++i) {
    EXPECT_TRUE(tab.route(onEvent("console", R"({"tabId":4})", "Runtime.consoleAPICalled", "{\"n\":" + std::to_string(i) + "}")));
  }
  EXPECT_EQ(tab.buffered("console"), kMaximumBufferedConsoleEvents);
  EXPECT_EQ(tab.subscriptions.debugger("console")->bufferedEvents.front().parameters.at("n"), foundation::Json(2));
}

TEST(HostConnectionEventSubscriptions, ADialogsUserInputIsBlankedUnlessCaptured) {
  SubscribedTab tab;
  const auto closed = R"({"result":true,"userInput":"secret"})";
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4})", "Page.javascriptDialogClosed", closed)));
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4})", "Page.javascriptDialogClosed", R"({"result":false})")));
  tab.subscriptions.debugger("page")->captureDialogClosedUserInput = true;
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4})", "Page.javascriptDialogClosed", closed)));
  const std::string_view expected[] = {"", "", "secret"};
  for (const auto input : expected) {
    EXPECT_EQ(tab.subscriptions.dequeueDebugger("page").value()->parameters.at("userInput"), foundation::Json(input));
  }
}

TEST(HostConnectionEventSubscriptions, SwitchingCaptureOffBlanksWhatIsAlreadyBuffered) {
  SubscribedTab tab;
  ASSERT_TRUE(tab.subscriptions.setDialogUserInputCapture("page", true));
  const auto closed = R"({"result":true,"userInput":"typed"})";
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4,"sessionId":"S1"})", "Page.javascriptDialogClosed", closed)));
  EXPECT_TRUE(tab.route(onEvent("page", R"({"tabId":4})", "Page.loadEventFired", R"({"userInput":"kept"})")));
  ASSERT_TRUE(tab.subscriptions.setDialogUserInputCapture("page", false));
  EXPECT_EQ(tab.subscriptions.dequeueDebugger("page").value(),
            (CorvaneZurireviDebuggerLifecycleEvent{"Page.javascriptDialogClosed", {{"result", true}, {"userInput", ""}}, true, "S1"}));
  EXPECT_EQ(tab.subscriptions.dequeueDebugger("page").value()->parameters.at("userInput"), foundation::Json("kept"));
  EXPECT_EQ(tab.subscriptions.setDialogUserInputCapture("gone", false),
            std::unexpected(Failure::zurireviResponseInvalid("debugger.onEvent.dialog-user-input-capture",
                                                             "subscription-not-active")));
}

TEST(HostConnectionEventSubscriptions, ADetachReplacesTheBufferAndEndsTheRoot) {
  SubscribedTab tab;
  for (int i = 0; i < 3; ++i) {
    tab.subscriptions.debugger("detach")->bufferedEvents.push_back({"Page.loadEventFired", {}, false, std::nullopt});
  }
  const auto detach = [](std::string_view tabID) {
    return eventMessage(std::string(R"({"kind":"api:event","namespace":"debugger","event":"onDetach","subscriptionId":"detach","args":[{"tabId":)") +
                        std::string(tabID) + R"(},"canceled_by_user"]})");
  };
  EXPECT_TRUE(tab.route(detach("8")));
  EXPECT_EQ(tab.buffered("detach"), 3u);
  EXPECT_TRUE(tab.registry.snapshot(kEventTab).has_value());
  EXPECT_TRUE(tab.route(detach("4")));
  EXPECT_EQ(tab.subscriptions.dequeueDebugger("detach").value(),
            (CorvaneZurireviDebuggerLifecycleEvent{"Debugger.detached", {{"reason", "canceled_by_user"}}, false, std::nullopt}));
  EXPECT_EQ(tab.buffered("detach"), 0u);
  EXPECT_FALSE(tab.registry.snapshot(kEventTab).has_value());
}

TEST(HostConnectionEventSubscriptions, MalformedEventsCloseTheConnectionAndLocalRefusalsDoNot) {
  struct Case {
    std::string_view message;
    Failure failure;
    bool closes;
  } const cases[] = {
      {R"({"event":"onOther","subscriptionId":"page","args":[]})",
       Failure::zurireviResponseInvalid("debugger.onEvent", "event-shape-invalid"), true},
      {R"({"event":"onEvent","subscriptionId":"unknown","args":[{"tabId":4},"Page.loadEventFired",{}]})",
       Failure::zurireviResponseInvalid("debugger.onEvent", "event-shape-invalid"), true},
      {R"({"event":"onEvent","subscriptionId":7,"args":[{"tabId":4},"Page.loadEventFired",{}]})",
       Failure::zurireviResponseInvalid("debugger.onEvent", "event-shape-invalid"), true},
      {R"({"event":"onDetach","subscriptionId":"page","args":[{"tabId":4},"gone"]})",
       Failure::zurireviResponseInvalid("debugger.onDetach", "event-shape-invalid"), true},
      {R"({"event":"onEvent","subscriptionId":"page","args":[{"tabId":0},"Page.loadEventFired",{}]})",
       Failure::zurireviResponseInvalid("debugger.onEvent", "event-shape-invalid"), true},
      {R"({"event":"onEvent","subscriptionId":"page","args":[{"tabId":4},"Page.loadEventFired",[]]})",
       Failure::zurireviResponseInvalid("debugger.onEvent", "event-shape-invalid"), true},
      {R"({"event":"onEvent","subscriptionId":"page","args":[{"tabId":4},"Page.loadEventFired"]})",
       Failure::zurireviResponseInvalid("debugger.onEvent", "event-shape-invalid"), true},
      {R"({"event":"onEvent","subscriptionId":"page","args":[{"tabId":4,"sessionId":""},"Page.loadEventFired",{}]})",
       Failure::zurireviResponseInvalid("debugger.onEvent", "debugger-source-session-invalid"), true},
      {R"({"event":"onDetach","subscriptionId":"detach","args":[{"tabId":4,"x":1},"gone"]})",
       Failure::zurireviResponseInvalid("debugger.onDetach", "event-shape-invalid"), true},
      {R"({"event":"onDetach","subscriptionId":"detach","args":[{"tabId":4},""]})",
       Failure::zurireviResponseInvalid("debugger.onDetach", "event-shape-invalid"), true},
      {R"({"event":"onDetach","subscriptionId":"detach","args":[{"tabId":4}]})",
       Failure::zurireviResponseInvalid("debugger.onDetach", "event-shape-invalid"), true},
      {R"({"event":"onEvent","subscriptionId":"page","args":[{"tabId":4,"sessionId":"S9"},"Target.attachedToTarget",{"sessionId":"S3","targetInfo":{"targetId":"T3","type":"iframe"}}]})",
       Failure::zurireviResponseInvalid("debugger.flatSession", "flat-session-parent-not-owned"), false},
  };
  for (const auto& test : cases) {
    SubscribedTab tab;
    const auto routed = tab.route(eventMessage(test.message));
    ASSERT_FALSE(routed.has_value()) << test.message;
    EXPECT_EQ(routed.error().failure, test.failure) << test.message;
    EXPECT_EQ(routed.error().closesConnection, test.closes) << test.message;
    EXPECT_EQ(tab.buffered("page") + tab.buffered("detach"), 0u) << test.message;
  }
}

TEST(HostConnectionEventSubscriptions, OnlyTheSubscriptionALateAnswerNamedIsAnOrphan) {
  SubscribedTab tab;
  tab.subscriptions.noteUnansweredSubscribe("7");
  tab.subscriptions.noteLateSubscribeAnswer(eventMessage(R"({"kind":"api:subscribed","requestId":"8","subscriptionId":"stray"})"));
  tab.subscriptions.noteLateSubscribeAnswer(eventMessage(R"({"kind":"api:subscribed","requestId":"7","subscriptionId":"late"})"));
  EXPECT_TRUE(tab.route(onEvent("late", R"({"tabId":4})", "Page.loadEventFired")));
  for (const auto id : {"stray", "unknown"}) {
    const auto routed = tab.route(onEvent(id, R"({"tabId":4})", "Page.loadEventFired"));
    ASSERT_FALSE(routed.has_value()) << id;
    EXPECT_TRUE(routed.error().closesConnection);
  }
}

TEST(HostConnectionEventSubscriptions, DownloadEventsAreCheckedAndBounded) {
  HostEventSubscriptions subscriptions;
  EXPECT_TRUE(subscriptions.recordDownload("created", CorvaneZurireviDownloadEventName::created));
  EXPECT_FALSE(subscriptions.recordDownload("created", CorvaneZurireviDownloadEventName::changed));
  const auto event = [](std::string_view name, std::string_view args) {
    return eventMessage(std::string(R"({"kind":"api:event","namespace":"downloads","event":")") + std::string(name) +
                        R"(","subscriptionId":"created","args":)" + std::string(args) + "}");
  };
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"onChanged", R"([{"id":1}])"}, {"onCreated", R"([])"}, {"onCreated", R"([1])"}, {"onCreated", R"([{},{}])"}};
  for (const auto& [name, args] : refused) {
    const auto routed = subscriptions.routeDownloadsEvent(event(name, args));
    ASSERT_FALSE(routed.has_value()) << args;
    EXPECT_EQ(routed.error().failure, Failure::zurireviResponseInvalid("downloads.event", "event-shape-invalid"));
  }
  for (std::size_t i = 0; i < kMaximumBufferedDownloadEvents + 1; ++i) {
    EXPECT_TRUE(subscriptions.routeDownloadsEvent(event("onCreated", "[{\"id\":" + std::to_string(i) + "}]")));
  }
  EXPECT_EQ(subscriptions.download("created")->bufferedEvents.size(), kMaximumBufferedDownloadEvents);
  EXPECT_EQ(subscriptions.dequeueDownload("created").value(),
            (CorvaneZurireviDownloadEvent{CorvaneZurireviDownloadEventName::created, foundation::JsonObject{{"id", 0}}}));
  EXPECT_EQ(subscriptions.dequeueDownload("changed"),
            std::unexpected(Failure::zurireviResponseInvalid("downloads.event.dequeue", "subscription-not-active")));
}

}  // namespace
}  // namespace browser_provider
