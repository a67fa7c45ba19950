// The three page waiters over the whole road a provider's waiters take: the provider's broker client, the
// provider in broker mode, the native host chromium started and the stand-in extension in front of a tab
// showing the fixture pages. The waiter's client reaches the broker through a relay that notes what it
// asked and what the broker granted; the clicks are DevTools mouse events through the same road, sent by
// a second client as a program's page operation would.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/page_waiters/file_chooser/browser_file_chooser_waiter.hpp"
#include "browser_provider/page_waiters/navigation/browser_navigation_waiter.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "browser_provider/tests/live_road/recording_broker_relay.hpp"
#include "browser_provider/values/failure/failure_payloads.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

// The result a waiter hands back within `timeout`, polled as the service's run loop polls it.
template <class Waiter>
auto resultWithin(Waiter& waiter, std::chrono::milliseconds timeout) -> decltype(waiter.poll()) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (auto result = waiter.poll();; result = waiter.poll()) {
    if (result || std::chrono::steady_clock::now() > until) return result;
  }
}

class LiveRoadWaiters : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    startBroker();
    if (HasFatalFailure()) return;
    relay_ = std::make_unique<RecordingBrokerRelay>(brokerSocket_,
                                                    (fs::path(brokerSocket_).parent_path() / "relay.sock").string());
    waiterClient_ = brokerClient(relay_->path());
    actorClient_ = brokerClient();
    const auto record = brokerRecord(*actorClient_);
    ASSERT_TRUE(record) << "the broker holds no connection:\n" << brokerDiagnostics();
    record_ = *record;
    waiterConnection_ = std::make_shared<CorvaneZurireviBrowserConnection>(*record, waiterClient_);
    actor_ = std::make_shared<CorvaneZurireviBrowserConnection>(*record, actorClient_);
    const auto framesURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html");
    const auto tab = brokerTabShowing(*actorClient_, {record_.browserInstanceID, record_.connectionID}, framesURL);
    ASSERT_TRUE(tab) << "no tab shows " << framesURL;
    tab_ = *tab;
  }
  void TearDown() override {
    waiterConnection_.reset();
    actor_.reset();
    waiterClient_.reset();
    actorClient_.reset();
    relay_.reset();
    LiveRoadFixture::TearDown();
  }

  BrowserPageTarget target() const { return {record_.browserInstanceID, record_.connectionID, tab_}; }
  std::string url(std::string_view path) const { return pages_->url(stand_ins::kFixtureSiteA, path); }
  static BrowserConnectionClock::time_point in(std::chrono::milliseconds delay) {
    return BrowserConnectionClock::now() + delay;
  }

  // One extension call as the second client, the program's page operations.
  CallAnswer call(std::string_view ns, std::string_view method, JsonArray arguments) const {
    int dispatched = 0;
    return brokerCall(*actorClient_, {record_.browserInstanceID, record_.connectionID}, ns, method,
                      std::move(arguments), dispatched);
  }
  CallAnswer command(std::string_view method, JsonObject parameters) const {
    return call("debugger", "sendCommand", {JsonObject{{"tabId", tab_}}, method, std::move(parameters)});
  }
  std::optional<Json> evaluate(std::string_view expression) const {
    const auto answer = call("debugger", "sendCommand", evaluation(tab_, expression));
    const auto* result = answer.result ? answer.result->find("result") : nullptr;
    return result != nullptr && result->find("value") != nullptr ? std::optional(*result->find("value")) : std::nullopt;
  }
  // Whether the tab shows `path`, loaded, within 20 s; asked while someone holds a lease on it.
  bool shows(std::string_view path) const {
    const std::string loaded = "document.readyState === 'complete' && location.href === '" + url(path) + "'";
    return firstWithin(kWaitLimit, [&] { return evaluate(loaded) == Json(true) ? std::optional(true) : std::nullopt; })
        .has_value();
  }
  // The tab navigated to `path` and loaded, under a lease of the second client's given back after.
  void show(std::string_view path) const {
    ASSERT_TRUE(actor_->acquireDebuggerLease(tab_, in(kWaitLimit)));
    const auto navigated = command("Page.navigate", {{"url", url(path)}});
    ASSERT_TRUE(navigated.result) << navigated.errorCode;
    ASSERT_TRUE(shows(path)) << "the tab does not show " << path;
    ASSERT_TRUE(actor_->releaseDebuggerLease(tab_, in(kWaitLimit)));
  }
  // A left click in the middle of the element `selector` finds, as mouse events of the browser's input.
  void click(std::string_view selector) const {
    const auto middle = evaluate("(() => { const box = document.querySelector('" + std::string(selector) +
                                 "').getBoundingClientRect(); return [box.x + box.width / 2, box.y + box.height / 2]; "
                                 "})()");
    ASSERT_TRUE(middle && middle->ifArray() != nullptr) << "no element " << selector;
    for (const auto* type : {"mousePressed", "mouseReleased"}) {
      const auto pressed = command("Input.dispatchMouseEvent", {{"type", type},
                                                                {"x", (*middle->ifArray())[0]},
                                                                {"y", (*middle->ifArray())[1]},
                                                                {"button", "left"},
                                                                {"clickCount", 1}});
      ASSERT_TRUE(pressed.result) << type << ": " << pressed.errorCode;
    }
  }
  // No debugger is attached to the tab any more: its page is not reached.
  bool detached() const {
    return call("debugger", "sendCommand", evaluation(tab_, "1")).errorCode == "NOT_ATTACHED";
  }

  CorvaneZurireviBrowserDownloadWaiter downloadWaiter(std::chrono::milliseconds timeout) {
    return {"request-download", "invocation-download", target(), waiterConnection_, waiterClient_,
            clock_.now() + timeout, clock_};
  }

  foundation::SystemClock clock_;
  std::unique_ptr<RecordingBrokerRelay> relay_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> waiterClient_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> actorClient_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> waiterConnection_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> actor_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::int64_t tab_ = 0;
};

TEST_F(LiveRoadWaiters, AClickedAttachmentLinkEndsTheDownloadWaitWithTheCompleteFileItsBrowserSaved) {
  show("/pages/downloads.html");
  ASSERT_FALSE(HasFatalFailure());
  auto waiter = downloadWaiter(kWaitLimit);
  const auto prepared = waiter.prepare();
  ASSERT_TRUE(prepared) << failureEvidenceText(prepared.error());
  click("#attachment");
  const auto result = resultWithin(waiter, kWaitLimit);
  ASSERT_TRUE(result) << "the download wait did not end";
  ASSERT_TRUE(*result) << failureEvidenceText(result->error());
  const auto& item = **result;
  EXPECT_EQ(*item.find("state"), Json("complete"));
  EXPECT_EQ(*item.find("exists"), Json(true));
  EXPECT_EQ(*item.find("contentTrust"), Json("untrustedBrowserContent"));
  EXPECT_EQ(*item.findString("url"), url("/download/attachment/report.txt"));
  std::ifstream saved(*item.findString("filename"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "fixture download report.txt\n");
  for (const auto* release : {"Fetch.disable", "debugger.unsubscribe", "debugger.lease.release"}) {
    EXPECT_EQ(relay_->succeeded(release), 1U) << release;
  }
  EXPECT_EQ(relay_->succeeded("downloads.unsubscribe"), 2U);
  EXPECT_EQ(relay_->succeeded("downloads.search"), 1U);
  EXPECT_TRUE(detached());
}

TEST_F(LiveRoadWaiters, AURLWaitEndsWithTheMainFramesNavigationToTheClickedLink) {
  show("/pages/index.html");
  ASSERT_FALSE(HasFatalFailure());
  CorvaneZurireviBrowserNavigationWaiter waiter(
      "request-url", "invocation-url",
      BrowserNavigationWaitRequest{target(), BrowserNavigationURLWait{"**/done.html", std::nullopt}, 15'000},
      waiterConnection_, waiterClient_);
  const auto prepared = waiter.prepare();
  ASSERT_TRUE(prepared) << prepared.error().code();
  EXPECT_FALSE(waiter.poll());
  click("#to-done");
  const auto result = resultWithin(waiter, kWaitLimit);
  ASSERT_TRUE(result) << "the URL wait did not end";
  ASSERT_TRUE(*result) << result->error().code();
  EXPECT_EQ(*(*result)->findString("triggeringEvent"), "Page.frameNavigated");
  EXPECT_EQ(*(*result)->findString("url"), url("/pages/done.html"));
  EXPECT_EQ(relay_->succeeded("debugger.unsubscribe"), relay_->succeeded("debugger.subscribe"));
  EXPECT_EQ(relay_->succeeded("debugger.lease.release"), 1U);
  EXPECT_TRUE(detached());
}

TEST_F(LiveRoadWaiters, AClickedFileInputBecomesABindingOfThatInputThatKeepsTheLease) {
  show("/pages/file_inputs.html");
  ASSERT_FALSE(HasFatalFailure());
  CorvaneZurireviBrowserFileChooserWaiter waiter("request-chooser", "invocation-chooser", target(),
                                                 std::chrono::milliseconds(kWaitLimit).count(), waiterConnection_,
                                                 waiterClient_);
  const auto prepared = waiter.prepare();
  ASSERT_TRUE(prepared) << prepared.error().code();
  click("#single");
  const auto result = resultWithin(waiter, kWaitLimit);
  ASSERT_TRUE(result) << "the chooser wait did not end";
  ASSERT_TRUE(*result) << result->error().code();
  const Json binding = (*result)->jsonValue();
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(*binding.findString("fileChooserId")));
  EXPECT_EQ(*binding.find("isMultiple"), Json(false));
  EXPECT_EQ((*result)->sourceDocument.url, url("/pages/file_inputs.html"));
  // The binding names the very input clicked; interception is off again and the lease still held.
  const auto node = command("DOM.describeNode", {{"backendNodeId", (*result)->backendDOMNodeID}});
  ASSERT_TRUE(node.result) << node.errorCode;
  const auto* attributes = node.result->find("node")->find("attributes");
  ASSERT_TRUE(attributes != nullptr && attributes->ifArray() != nullptr);
  EXPECT_EQ(*node.result->find("node")->findString("nodeName"), "INPUT");
  EXPECT_NE(std::ranges::find(*attributes->ifArray(), Json("single")), attributes->ifArray()->end());
  EXPECT_EQ(relay_->succeeded("Page.setInterceptFileChooserDialog"), 2U);
  EXPECT_EQ(relay_->succeeded("debugger.unsubscribe"), 1U);
  EXPECT_EQ(relay_->sent("debugger.lease.release"), 0U);
  ASSERT_TRUE(waiterConnection_->releaseDebuggerLease(tab_, in(kWaitLimit)));
  EXPECT_TRUE(detached());
}

TEST_F(LiveRoadWaiters, WaitersAtTheirDeadlineHaveGivenBackInterceptionSubscriptionsAndLease) {
  show("/pages/downloads.html");
  ASSERT_FALSE(HasFatalFailure());
  // The second client's lease keeps the tab attached after the waiters let go, so what they left enabled
  // would still act on the page.
  ASSERT_TRUE(actor_->acquireDebuggerLease(tab_, in(kWaitLimit)));
  {
    auto waiter = downloadWaiter(1500ms);
    const auto prepared = waiter.prepare();
    ASSERT_TRUE(prepared) << prepared.error().code();
    const auto result = resultWithin(waiter, kWaitLimit);
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().payloadAs<DownloadFailurePayload>().kind,
              BrowserDownloadFailureKind::timedOutBeforeStart);
  }
  EXPECT_EQ(relay_->succeeded("Fetch.enable"), 1U);
  EXPECT_EQ(relay_->succeeded("Fetch.disable"), 1U);
  EXPECT_EQ(relay_->succeeded("debugger.subscribe"), 1U);
  EXPECT_EQ(relay_->succeeded("debugger.unsubscribe"), 1U);
  EXPECT_EQ(relay_->succeeded("downloads.subscribe"), 2U);
  EXPECT_EQ(relay_->succeeded("downloads.unsubscribe"), 2U);
  EXPECT_EQ(relay_->succeeded("debugger.lease.acquire"), 1U);
  EXPECT_EQ(relay_->succeeded("debugger.lease.release"), 1U);
  // Response interception is off: a document the waiter would have paused loads.
  ASSERT_TRUE(command("Page.navigate", {{"url", url("/pages/file_inputs.html")}}).result);
  EXPECT_TRUE(shows("/pages/file_inputs.html"));

  relay_->forget();
  {
    CorvaneZurireviBrowserFileChooserWaiter waiter("request-chooser", "invocation-chooser", target(), 1'500,
                                                   waiterConnection_, waiterClient_);
    const auto prepared = waiter.prepare();
    ASSERT_TRUE(prepared) << prepared.error().code();
    const auto result = resultWithin(waiter, kWaitLimit);
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error(), BrowserProgramFailure::browserFileUploadFailed(
                                   BrowserFileUploadFailureKind::chooserTimedOut,
                                   "file-chooser-not-observed-before-timeout", target().jsonValue(), false));
  }
  EXPECT_EQ(relay_->succeeded("Page.setInterceptFileChooserDialog"), 2U);
  EXPECT_EQ(relay_->succeeded("debugger.unsubscribe"), relay_->succeeded("debugger.subscribe"));
  EXPECT_EQ(relay_->succeeded("debugger.lease.release"), relay_->succeeded("debugger.lease.acquire"));

  relay_->forget();
  {
    CorvaneZurireviBrowserNavigationWaiter waiter(
        "request-url", "invocation-url",
        BrowserNavigationWaitRequest{target(), BrowserNavigationURLWait{"**/never.html", std::nullopt}, 1'500},
        waiterConnection_, waiterClient_);
    const auto prepared = waiter.prepare();
    ASSERT_TRUE(prepared) << prepared.error().code();
    const auto result = resultWithin(waiter, kWaitLimit);
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error(), BrowserProgramFailure::pageWaitTimedOut("url", "**/never.html", 1'500, "not-satisfied"));
  }
  EXPECT_EQ(relay_->succeeded("debugger.subscribe"), 1U);
  EXPECT_EQ(relay_->succeeded("debugger.unsubscribe"), 1U);
  EXPECT_EQ(relay_->succeeded("debugger.lease.release"), relay_->succeeded("debugger.lease.acquire"));

  // With the second client's lease given back the debugger leaves the tab: the waiters held none, and a
  // new lease attaches afresh rather than meeting a debugger still there.
  ASSERT_TRUE(actor_->releaseDebuggerLease(tab_, in(kWaitLimit)));
  EXPECT_TRUE(detached());
  const auto again = actor_->acquireDebuggerLease(tab_, in(kWaitLimit));
  ASSERT_TRUE(again) << again.error().code();
  EXPECT_EQ(evaluate("document.title"), Json("File inputs"));
  EXPECT_TRUE(actor_->releaseDebuggerLease(tab_, in(kWaitLimit)));
}

}  // namespace
}  // namespace browser_provider
