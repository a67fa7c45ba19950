// A media download of an approved locator element over the whole road: the page session's commands and
// the extension's downloads.download go through the provider's broker client to the stand-in extension in
// front of chromium, and the data URL it hands over becomes the download a pending download wait follows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "browser_provider/locator/media/locator_media_download.hpp"
#include "browser_provider/locator/resolution/locator_element_resolution.hpp"
#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace live_road;

constexpr std::string_view kLiveMediaMethod = "browser.locator.downloadMedia";

// A page session's connection over the broker client, as the provider's calls have it.
class LiveRoadMediaConnection final : public PageSessionConnection {
 public:
  LiveRoadMediaConnection(CorvaneZurireviBrowserConnectionBrokerClient& client,
                          CorvaneZurireviBrowserConnection& connection, BrowserConnectionBrokerTarget target)
      : client_(client), connection_(connection), target_(std::move(target)) {}
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const JsonObject& arguments) override {
    return client_.request("connection.call", target_, arguments);
  }
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tabID, TimePoint deadline) override {
    return connection_.acquireDebuggerLease(tabID, deadline);
  }
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tabID, TimePoint deadline) override {
    return connection_.releaseDebuggerLease(tabID, deadline);
  }
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tabID,
                                                                        TimePoint deadline) override {
    return connection_.prepareFlatSessions(tabID, deadline);
  }
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t tabID,
                                                                                        TimePoint) override {
    return connection_.flatSessionsSnapshot(tabID);
  }
  // The top document's element needs no flat-session events.
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string&, TimePoint) override {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("no flat-session events on this road"));
  }
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                       TimePoint deadline) override {
    return connection_.unsubscribeDebuggerEvents(subscriptionID, deadline);
  }
 private:
  CorvaneZurireviBrowserConnectionBrokerClient& client_;
  CorvaneZurireviBrowserConnection& connection_;
  BrowserConnectionBrokerTarget target_;
};

class LiveRoadMediaDownload : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (!HasFatalFailure()) startBroker();
    if (HasFatalFailure()) return;
    waiter_.broker = brokerClient();
    pager_.broker = brokerClient();
    const auto record = brokerRecord(*pager_.broker);
    ASSERT_TRUE(record) << "the broker holds no connection:\n" << brokerDiagnostics();
    record_ = *record;
    waiter_.connection = std::make_shared<CorvaneZurireviBrowserConnection>(*record, waiter_.broker);
    pager_.connection = std::make_shared<CorvaneZurireviBrowserConnection>(*record, pager_.broker);
    const auto framesURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html");
    const auto tab = brokerTabShowing(*pager_.broker, brokerTarget(), framesURL);
    ASSERT_TRUE(tab) << "no tab shows " << framesURL;
    tab_ = *tab;
    page_.emplace(*pager_.broker, *pager_.connection, brokerTarget());
  }
  void TearDown() override {
    page_.reset();
    waiter_ = {};
    pager_ = {};
    LiveRoadFixture::TearDown();
  }

  BrowserConnectionBrokerTarget brokerTarget() const { return {record_.browserInstanceID, record_.connectionID}; }
  BrowserPageTarget target() const { return {record_.browserInstanceID, record_.connectionID, tab_}; }

  template <class Body>
  auto inSession(CorvaneZurireviPageOperation operation, Body&& body) {
    CorvaneZurireviDebuggerPageSession session(*page_, clock_, target(), operation, clock_.now() + kWaitLimit);
    return runPrepared(session, body);
  }

  // The tab navigated to the media page and loaded.
  void showMediaPage() {
    const auto pageURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/media_downloads.html");
    auto shown = inSession(CorvaneZurireviPageOperation::navigate,
                           [&](CorvaneZurireviDebuggerPageSession& s) -> std::expected<bool, BrowserProgramFailure> {
                             if (auto sent = s.sendCommand("Page.navigate", JsonObject{{"url", pageURL}}); !sent) {
                               return std::unexpected(sent.error());
                             }
                             const std::string loaded =
                                 "document.readyState === 'complete' && location.href === '" + pageURL + "'";
                             for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
                                  std::chrono::steady_clock::now() < giveUp;) {
                               auto answer = s.sendCommand("Runtime.evaluate", JsonObject{{"expression", loaded},
                                                                                          {"returnByValue", true}});
                               const auto* result = answer ? answer->find("result") : nullptr;
                               if (result != nullptr && result->find("value") != nullptr &&
                                   *result->find("value") == Json(true)) {
                                 return true;
                               }
                               std::this_thread::sleep_for(100ms);
                             }
                             return false;
                           });
    ASSERT_TRUE(shown && *shown) << "the tab does not show " << pageURL;
  }

  // A broker client of its own and the browser connection over it.
  struct MediaRoadClient {
    std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker;
    std::shared_ptr<CorvaneZurireviBrowserConnection> connection;
  };

  foundation::SystemClock clock_;
  MediaRoadClient waiter_;  // the pending download wait's
  MediaRoadClient pager_;   // the page session's
  std::optional<LiveRoadMediaConnection> page_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::int64_t tab_ = 0;
};

TEST_F(LiveRoadMediaDownload, AnInlineImageIsSavedByTheExtensionAndEndsThePendingDownloadWait) {
  showMediaPage();
  ASSERT_FALSE(HasFatalFailure());
  const BrowserLocatorPlan plan{BrowserProgramJSONValue(JsonObject{{"kind", "css"}, {"selector", "#inline-image"}})};
  auto located = inSession(CorvaneZurireviPageOperation::inspect, [&](CorvaneZurireviDebuggerPageSession& s) {
    return resolveLocatorElement(s, target(), kLiveMediaMethod, plan, clock_.now() + kWaitLimit);
  });
  ASSERT_TRUE(located) << failureText(located.error());
  BrowserPageActionElementBinding binding;
  binding.target = target();
  binding.mainFrame = located->mainFrame;
  binding.accessibilityNodeID = located->accessibilityNodeID;
  binding.backendDOMNodeID = located->backendDOMNodeID;
  binding.role = located->role;
  binding.name = located->name;
  binding.resolutionKind = BrowserPageActionElementResolutionKind::locator;

  CorvaneZurireviBrowserDownloadWaiter waiter("request-media", "invocation-media", target(), waiter_.connection,
                                              waiter_.broker, clock_.now() + 30s, clock_);
  const auto prepared = waiter.prepare();
  ASSERT_TRUE(prepared) << failureEvidenceText(prepared.error());

  BrowserProgramActionApprovalRequest approval;
  approval.method = std::string(kLiveMediaMethod);
  approval.operationDigest = "digest-live-media";
  BrowserProgramInvocationContext invocation{
      "5e5e5e5e-0000-4000-8000-0000000media",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
  std::optional<std::string> boundDataURL;
  const LocatorMediaDownload download{
      plan, clock_.now() + kWaitLimit, binding, approval, invocation,
      {*page_,
       [&](std::int64_t id, const std::string& dataURL) {
         boundDataURL = dataURL;
         return waiter.bindDirectMediaDownload(id, dataURL);
       },
       {}}};
  auto started = inSession(CorvaneZurireviPageOperation::click,
                           [&](CorvaneZurireviDebuggerPageSession& s) { return runLocatorMediaDownload(s, download); });
  ASSERT_TRUE(started) << failureText(started.error());
  ASSERT_TRUE(boundDataURL);
  EXPECT_TRUE(boundDataURL->starts_with("data:image/png;base64,"));

  std::optional<CorvaneZurireviBrowserDownloadWaiter::Result> result;
  for (const auto until = clock_.now() + kWaitLimit; !result && clock_.now() < until;) result = waiter.poll();
  ASSERT_TRUE(result) << "the download wait did not end";
  ASSERT_TRUE(*result) << failureEvidenceText(result->error());
  const auto& item = **result;
  EXPECT_EQ(*item.find("state"), Json("complete"));
  std::ifstream saved(*item.findString("filename"), std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(saved), {});
  EXPECT_TRUE(bytes.starts_with("\x89PNG")) << bytes.size() << " bytes saved";
}

}  // namespace
}  // namespace browser_provider
