#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "browser_provider/page_waiters/downloads/testing/scripted_download_broker.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using std::chrono::milliseconds;
using testing::ScriptedDownloadBroker;
using Steps = std::vector<std::string>;

const Steps kPreparationSteps{"tabs.get",
                              "debugger.lease.acquire",
                              "tabs.get",
                              "Page.getFrameTree",
                              "debugger.subscribe",
                              "downloads.subscribe",
                              "downloads.subscribe",
                              "Page.enable",
                              "Fetch.enable"};
const Steps kReleaseSteps{"Fetch.disable", "downloads.unsubscribe", "downloads.unsubscribe", "debugger.unsubscribe",
                          "debugger.lease.release"};

Steps after(const Steps& all, std::size_t count) { return Steps(all.begin() + static_cast<long>(count), all.end()); }

TEST(DownloadWaiterPreparation, TakesLeaseSubscriptionsAndInterceptionInOrder) {
  ScriptedDownloadBroker broker;
  auto waiter = broker.makeWaiter(milliseconds(3'000));
  ASSERT_TRUE(waiter->prepare());
  EXPECT_EQ(broker.steps(), kPreparationSteps);

  const auto requests = broker.requests();
  const JsonObject& tabCall = requests[0].arguments;
  EXPECT_EQ(tabCall.at("arguments"), Json(JsonArray{7}));
  EXPECT_EQ(tabCall.at("resultContract"), Json("required"));
  EXPECT_EQ(tabCall.at("interruptMethods"), Json(JsonArray{}));
  EXPECT_EQ(tabCall.at("preserveConnectionOnResponseSilence"), Json(false));
  EXPECT_FALSE(tabCall.contains("interruptTabId"));
  const std::int64_t* timeout = tabCall.at("timeoutMs").ifInteger();
  ASSERT_NE(timeout, nullptr);
  EXPECT_GT(*timeout, 2'000);
  EXPECT_LE(*timeout, 3'000);
  const JsonObject& subscribe = requests[4].arguments;
  EXPECT_EQ(subscribe.at("dialogInterruptionSource"), Json(false));
  EXPECT_EQ(subscribe.at("eventMethods"),
            Json(JsonArray{"Fetch.requestPaused", "Page.frameNavigated", "Page.navigatedWithinDocument"}));
  EXPECT_EQ(requests[5].arguments.at("event"), Json("onCreated"));
  EXPECT_EQ(requests[6].arguments.at("event"), Json("onChanged"));
  const auto commands = broker.commands();
  ASSERT_EQ(commands.size(), 3U);
  EXPECT_EQ(
      commands[2].params,
      (JsonObject{{"patterns", JsonArray{JsonObject{{"requestStage", "Response"}, {"resourceType", "Document"}}}}}));
  EXPECT_EQ(commands[2].sessionID, std::nullopt);

  broker.forgetSteps();
  EXPECT_EQ(waiter->cancel(), std::vector<BrowserProgramFailure>{});
  EXPECT_EQ(broker.steps(), kReleaseSteps);
  EXPECT_EQ(broker.requests()[1].arguments.at("subscriptionId"), Json("onChanged-events"));
  EXPECT_EQ(broker.requests()[2].arguments.at("subscriptionId"), Json("onCreated-events"));
  broker.forgetSteps();
  EXPECT_EQ(waiter->cancel(), std::vector<BrowserProgramFailure>{});
  EXPECT_FALSE(waiter->poll().has_value());
  EXPECT_EQ(broker.steps(), Steps{});
}

TEST(DownloadWaiterPreparation, ATabOfAnotherIdentityFailsBeforeTheLease) {
  for (const Json& tab : {Json(JsonObject{{"id", 7}, {"windowId", 0}}), Json(JsonObject{{"id", 8}, {"windowId", 1}}),
                          Json(JsonObject{{"id", 7}, {"windowId", 2'147'483'648LL}}), Json(JsonArray{})}) {
    ScriptedDownloadBroker broker;
    broker.answerTab(tab);
    auto waiter = broker.makeWaiter(milliseconds(3'000));
    EXPECT_EQ(waiter->prepare(),
              std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "tab-identity-invalid")));
    EXPECT_EQ(broker.steps(), Steps{"tabs.get"});
  }
}

TEST(DownloadWaiterPreparation, AFailedStepReleasesWhatWasTakenAndCarriesTheCleanupFailures) {
  ScriptedDownloadBroker broker;
  broker.fail("Fetch.enable", testing::extensionAPIError("interception refused"));
  broker.fail("downloads.unsubscribe", testing::extensionAPIError("unsubscribe refused"));
  auto waiter = broker.makeWaiter(milliseconds(3'000));
  const auto prepared = waiter->prepare();
  // Fetch.enable failed, so interception was never on: the release does not switch it off. Both download
  // subscriptions fail to end; each is one cleanup context, in release order.
  auto expected = BrowserProgramFailure::withCleanupFailure(testing::extensionAPIError("interception refused"),
                                                            "downloadPreparationCleanup",
                                                            testing::extensionAPIError("unsubscribe refused"));
  expected = BrowserProgramFailure::withCleanupFailure(expected, "downloadPreparationCleanup",
                                                       testing::extensionAPIError("unsubscribe refused"));
  EXPECT_EQ(prepared, std::unexpected(expected));
  EXPECT_EQ(after(broker.steps(), kPreparationSteps.size()),
            (Steps{"downloads.unsubscribe", "downloads.unsubscribe", "debugger.unsubscribe", "debugger.lease.release",
                   "connection.invalidate"}));

  ScriptedDownloadBroker early;
  early.fail("Page.getFrameTree", testing::extensionAPIError("no tree"));
  auto unread = early.makeWaiter(milliseconds(3'000));
  EXPECT_EQ(unread->prepare(), std::unexpected(testing::extensionAPIError("no tree")));
  EXPECT_EQ(early.steps(),
            (Steps{"tabs.get", "debugger.lease.acquire", "tabs.get", "Page.getFrameTree", "debugger.lease.release"}));
}

TEST(DownloadWaiterPreparation, AFrameTreeWithoutAValidMainFrameFailsAndIsReleased) {
  for (const Json& tree : {Json(JsonObject{{"frameTree", JsonObject{{"frame", JsonObject{{"id", "main"}}}}}}),
                           Json(JsonObject{{"frameTree", "main"}}), Json(JsonObject{})}) {
    ScriptedDownloadBroker broker;
    broker.answerFrameTree(tree);
    auto waiter = broker.makeWaiter(milliseconds(3'000));
    EXPECT_EQ(waiter->prepare(),
              std::unexpected(BrowserProgramFailure::pageSnapshotInvalid("Page.getFrameTree", "frame-tree-invalid")));
    EXPECT_EQ(after(broker.steps(), 4), Steps{"debugger.lease.release"});
  }
}

TEST(DownloadWaiterLifecycle, TimesOutBeforeStartAndReleasesEverything) {
  ScriptedDownloadBroker broker;
  // Long enough that preparing, a few requests over the socket, ends well before it on a loaded machine.
  auto waiter = broker.makeWaiter(milliseconds(1'000));
  ASSERT_TRUE(waiter->prepare());
  broker.forgetSteps();
  const auto result = testing::pollUntilResult(*waiter);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result,
            std::unexpected(testing::downloadWaiterFailure(BrowserDownloadFailureKind::timedOutBeforeStart,
                                                           "matching-download-response-not-observed-before-timeout")));
  EXPECT_TRUE(waiter->finished());
  EXPECT_GE(broker.count("connection.event.poll"), 1U);
  for (const auto& release : kReleaseSteps)
    EXPECT_EQ(broker.count(release), release.starts_with("downloads") ? 2U : 1U);
  EXPECT_EQ(broker.count("Fetch.failRequest"), 0U);
  EXPECT_EQ(broker.count("connection.invalidate"), 0U);
  broker.forgetSteps();
  EXPECT_FALSE(waiter->poll().has_value());
  EXPECT_EQ(waiter->cancel(), std::vector<BrowserProgramFailure>{});
  EXPECT_EQ(broker.steps(), Steps{});
}

TEST(DownloadWaiterLifecycle, ObservationFailuresBecomeDownloadFailuresWithTheirCodeAndEvidence) {
  ScriptedDownloadBroker broker;
  auto waiter = broker.makeWaiter(milliseconds(3'000));
  ASSERT_TRUE(waiter->prepare());
  const auto cause = testing::extensionAPIError("queue lost");
  broker.fail("debugger.event.dequeue", cause);
  const auto result = waiter->poll();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::unexpected(testing::downloadWaiterFailure(
                         BrowserDownloadFailureKind::responseInterceptionInvalid, failureEvidenceText(cause))));
  EXPECT_TRUE(failureEvidenceText(cause).starts_with("browserProgram.zurireviAPIError:{"));
  // The failure came from the extension: the connection is not suspect, nothing failed to be released.
  EXPECT_EQ(broker.count("connection.invalidate"), 0U);
}

TEST(DownloadWaiterLifecycle, ADeadlinePassedBeforeTheEventWaitIsReportedWithTheDeadlineCode) {
  ScriptedDownloadBroker broker;
  // The waiter's clock stands still at the start while the connection reads the real one: the waiter's own
  // deadline test passes, and the wait for events, 5 ms after that start, is refused as already over.
  const auto start = std::chrono::steady_clock::now();
  foundation::VirtualClock standing(start);
  auto waiter = broker.makeWaiter(start + milliseconds(2'000), standing);
  ASSERT_TRUE(waiter->prepare());
  std::this_thread::sleep_for(milliseconds(10));
  const auto result = waiter->poll();
  ASSERT_TRUE(result);
  const auto passed = BrowserProgramFailure::browserCommandDeadlineExceeded("api.event.poll");
  EXPECT_EQ(*result, std::unexpected(testing::downloadWaiterFailure(
                         BrowserDownloadFailureKind::responseInterceptionInvalid, failureEvidenceText(passed))));
  EXPECT_TRUE(failureEvidenceText(passed).starts_with("browserProgram.browserCommandDeadlineExceeded:{"));
  EXPECT_EQ(broker.count("debugger.lease.release"), 1U);
}

TEST(DownloadWaiterLifecycle, ADownloadWhoseReleaseFailsIsReportedAsTheReleaseFailure) {
  ScriptedDownloadBroker broker;
  auto waiter = broker.makeWaiter(milliseconds(3'000));
  ASSERT_TRUE(waiter->prepare());
  const std::string url = "https://docs.test/report.zip";
  broker.queueDebuggerEvent("Fetch.requestPaused",
                            testing::pausedResponse("r-1", url, 200, {{"Content-Type", "application/zip"}}));
  broker.queueDownloadEvent(CorvaneZurireviDownloadEventName::created,
                            testing::downloadItem(41, url, "complete", "/tmp/report.zip", true));
  broker.answerSearch(JsonArray{testing::downloadItem(41, url, "complete", "/tmp/report.zip", true)});
  broker.fail("Fetch.disable", testing::extensionAPIError("disable refused"));
  const auto result = waiter->poll();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::unexpected(testing::extensionAPIError("disable refused")));
  EXPECT_EQ(broker.count("connection.invalidate"), 1U);
  EXPECT_EQ(broker.count("debugger.lease.release"), 1U);
}

TEST(DownloadWaiterLifecycle, AReleaseFailureOfTheBrokerLeavesTheConnectionValid) {
  ScriptedDownloadBroker broker;
  auto waiter = broker.makeWaiter(milliseconds(3'000));
  ASSERT_TRUE(waiter->prepare());
  const auto brokerFailure = BrowserProgramFailure::zurireviResponseInvalid("browser.connectionBroker", "lost");
  ASSERT_TRUE(brokerFailure.isConnectionBrokerFailure());
  broker.fail("debugger.lease.release", brokerFailure);
  EXPECT_EQ(waiter->cancel(), std::vector<BrowserProgramFailure>{brokerFailure});
  EXPECT_EQ(broker.count("connection.invalidate"), 0U);
}

TEST(DownloadWaiterBindings, AMediaSourceInAnotherSessionMovesInterception) {
  ScriptedDownloadBroker broker;
  auto waiter = broker.makeWaiter(milliseconds(3'000));
  ASSERT_TRUE(waiter->prepare());
  const BrowserPageMainFrame frame{"child-frame", "child-loader", "https://media.test/player"};
  broker.forgetSteps();
  ASSERT_TRUE(waiter->bindMediaSource(frame, std::nullopt, "https://media.test/a.mp4"));
  EXPECT_EQ(broker.steps(), Steps{});
  EXPECT_EQ(
      waiter->bindMediaSource(frame, std::nullopt, "https://media.test/b.mp4"),
      std::unexpected(testing::downloadWaiterFailure(BrowserDownloadFailureKind::responseInterceptionInvalid,
                                                     "media-wait-requires-unconsumed-http-source-before-trigger")));

  auto moved = broker.makeWaiter(milliseconds(3'000));
  ASSERT_TRUE(moved->prepare());
  broker.forgetSteps();
  ASSERT_TRUE(moved->bindMediaSource(frame, "session-9", "https://media.test/a.mp4"));
  const auto commands = broker.commands();
  ASSERT_EQ(commands.size(), 3U);
  EXPECT_EQ(commands[0].method, "Fetch.disable");
  EXPECT_EQ(commands[0].sessionID, std::nullopt);
  EXPECT_EQ(commands[1].method, "Page.enable");
  EXPECT_EQ(commands[1].sessionID, "session-9");
  EXPECT_EQ(commands[2].method, "Fetch.enable");
  EXPECT_EQ(commands[2].sessionID, "session-9");
  // The media response comes in the new session; a response for another URL there goes on untouched.
  broker.queueDebuggerEvent("Fetch.requestPaused",
                            testing::pausedResponse("r-other", "https://media.test/other.mp4", 200,
                                                    {{"Content-Type", "video/mp4"}}, "child-frame"),
                            "session-9");
  broker.queueDebuggerEvent("Fetch.requestPaused",
                            testing::pausedResponse("r-media", "https://media.test/a.mp4", 200,
                                                    {{"Content-Type", "video/mp4"}}, "child-frame"),
                            "session-9");
  EXPECT_FALSE(moved->poll().has_value());
  const auto continued = broker.commands();
  ASSERT_EQ(continued.size(), 5U);
  EXPECT_EQ(continued[3].params, (JsonObject{{"requestId", "r-other"}}));
  EXPECT_EQ(continued[4].params.at("requestId"), Json("r-media"));
  EXPECT_EQ(continued[4].params.at("responseHeaders"),
            Json(JsonArray{JsonObject{{"name", "Content-Type"}, {"value", "video/mp4"}},
                           JsonObject{{"name", "Content-Disposition"}, {"value", "attachment"}}}));
  EXPECT_EQ(continued[4].sessionID, "session-9");
  moved->cancel();
  waiter->cancel();
}

TEST(DownloadWaiterBindings, DirectMediaDownloadsNeedAnIdAndADataURL) {
  ScriptedDownloadBroker broker;
  const auto refused = std::unexpected(testing::downloadWaiterFailure(BrowserDownloadFailureKind::downloadEventInvalid,
                                                                      "direct-media-download-binding-invalid"));
  const std::string dataURL = "data:image/png;base64,iVBORw0KGgo=";
  const struct {
    std::int64_t id;
    std::string url;
  } refusedCases[] = {
      {0, dataURL},
      {2'147'483'648LL, dataURL},
      {41, "https://media.test/a.png"},
      {41, "data:" + std::string(917'500, 'a')},
  };
  for (const auto& rule : refusedCases) {
    auto waiter = broker.makeWaiter(milliseconds(3'000));
    EXPECT_EQ(waiter->bindDirectMediaDownload(rule.id, rule.url), refused) << rule.id;
  }

  auto waiter = broker.makeWaiter(milliseconds(3'000));
  ASSERT_TRUE(waiter->prepare());
  const BrowserPageMainFrame frame{"main", "loader-1", "https://docs.test/page"};
  ASSERT_TRUE(waiter->bindMediaSource(frame, std::nullopt, "https://media.test/a.png"));
  ASSERT_TRUE(waiter->bindDirectMediaDownload(41, dataURL));
  EXPECT_EQ(waiter->bindDirectMediaDownload(42, dataURL),
            std::unexpected(testing::downloadWaiterFailure(BrowserDownloadFailureKind::downloadEventInvalid,
                                                           "direct-media-download-binding-invalid", true, 41)));
  // The inline download needs no response: its events finish the wait, its data URL accepted for it alone.
  broker.queueDownloadEvent(CorvaneZurireviDownloadEventName::changed, testing::stateChange(41, "complete"));
  broker.answerSearch(JsonArray{testing::downloadItem(41, dataURL, "complete", "/tmp/a.png", true)});
  const auto result = waiter->poll();
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result);
  ASSERT_NE((*result)->find("url"), nullptr);
  EXPECT_EQ(*(*result)->find("url"), Json(dataURL));

  auto direct = broker.makeWaiter(milliseconds(3'000));
  ASSERT_TRUE(direct->bindDirectMediaDownload(41, dataURL));
  EXPECT_EQ(direct->bindMediaSource(frame, std::nullopt, "https://media.test/a.png"),
            std::unexpected(testing::downloadWaiterFailure(BrowserDownloadFailureKind::responseInterceptionInvalid,
                                                           "media-wait-requires-unconsumed-http-source-before-trigger",
                                                           true, 41)));
}

}  // namespace
}  // namespace browser_provider
