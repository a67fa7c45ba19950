// The download waiter in Debian's headless chromium: a click on a link whose answer redirects to an
// attachment, watched through the broker socket, ends with the file the browser saved.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/page_waiters/downloads/testing/scripted_download_broker.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/chromium_observed_browser.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
constexpr std::string_view kReportBody = "PK\x03\x04 the report";

stand_ins::StandInResponse downloadPages(const stand_ins::StandInRequest& request) {
  if (request.target == "/get") return {302, {{"Location", "/files/report.zip"}}, ""};
  if (request.target == "/files/report.zip") {
    return {200,
            {{"Content-Type", "application/zip"}, {"Content-Disposition", "attachment; filename=report.zip"}},
            std::string(kReportBody)};
  }
  return {200, {{"Content-Type", "text/html"}}, "<!doctype html><body><a id='get' href='/get'>report</a></body>"};
}

class DownloadWaiterInChromium : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testing::ChromiumDebuggingPipe::start(profile_.path());
    ASSERT_TRUE(started) << started.error();
    browser_.emplace(std::move(*started));
    const std::string url = "http://main.test:" + std::to_string(server_.port()) + "/";
    auto created = browser_->command("Target.createTarget", foundation::JsonObject{{"url", url}});
    ASSERT_TRUE(created) << created.error();
    targetID_ = *created->findString("targetId");
    ASSERT_TRUE(waitForLoad(url));
    bridge_.emplace(*browser_);
    ASSERT_TRUE(bridge_->saveDownloadsInto(downloads_.path()));
    tabID_ = bridge_->adoptTarget(targetID_);
  }

  std::unique_ptr<CorvaneZurireviBrowserDownloadWaiter> makeWaiter(std::chrono::milliseconds timeout) {
    return std::make_unique<CorvaneZurireviBrowserDownloadWaiter>(
        "request-1", "invocation-1", BrowserPageTarget{"chromium", "pipe", tabID_}, bridge_->connection(),
        bridge_->broker(), clock_.now() + timeout, clock_);
  }
  // Runs `script` in the tab's page, between the waiter's requests.
  std::expected<foundation::Json, std::string> evaluate(const std::string& script) {
    return bridge_->runInPage(tabID_, script);
  }

  // The tab shows `url`, loaded; asked through a session of its own, closed again.
  bool waitForLoad(const std::string& url) {
    auto attached =
        browser_->command("Target.attachToTarget", foundation::JsonObject{{"targetId", targetID_}, {"flatten", true}});
    if (!attached) return false;
    const std::string session = *attached->findString("sessionId");
    const std::string loaded = "document.readyState === 'complete' && location.href === '" + url + "'";
    bool done = false;
    for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
         !done && std::chrono::steady_clock::now() < giveUp;) {
      auto state = browser_->command("Runtime.evaluate", foundation::JsonObject{{"expression", loaded}}, session);
      const foundation::Json* result = state ? state->find("result") : nullptr;
      const foundation::Json* value = result != nullptr ? result->find("value") : nullptr;
      done = value != nullptr && value->ifBool() != nullptr && *value->ifBool();
      if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    (void)browser_->command("Target.detachFromTarget", foundation::JsonObject{{"sessionId", session}});
    return done;
  }

  foundation::testing::TemporaryDirectory profile_;
  foundation::testing::TemporaryDirectory downloads_;
  stand_ins::LoopbackHttpsServer server_{std::nullopt, downloadPages};
  std::optional<testing::ChromiumDebuggingPipe> browser_;
  std::string targetID_;
  std::optional<testing::ChromiumObservedBrowser> bridge_;
  std::int64_t tabID_ = 0;
  foundation::SystemClock clock_;
};

TEST_F(DownloadWaiterInChromium, AClickedRedirectToAnAttachmentEndsWithTheSavedFile) {
  auto waiter = makeWaiter(std::chrono::seconds(20));
  ASSERT_TRUE(waiter->prepare());
  ASSERT_TRUE(evaluate("document.getElementById('get').click()"));
  const auto result = testing::pollUntilResult(*waiter, std::chrono::seconds(25));
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result) << failureEvidenceText(result->error());
  const BrowserProgramJSONValue& item = **result;
  EXPECT_EQ(*item.find("state"), foundation::Json("complete"));
  EXPECT_EQ(*item.find("exists"), foundation::Json(true));
  EXPECT_EQ(*item.find("contentTrust"), foundation::Json("untrustedBrowserContent"));
  std::ifstream saved(*item.find("filename")->ifString());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), kReportBody);
  EXPECT_EQ(bridge_->count("Fetch.continueResponse"), 2U);
  EXPECT_EQ(bridge_->count("debugger.lease.release"), 1U);
  EXPECT_EQ(bridge_->count("Fetch.disable"), 1U);
}

TEST_F(DownloadWaiterInChromium, AWaiterAtItsDeadlineReleasesInterceptionSubscriptionsAndLease) {
  auto waiter = makeWaiter(std::chrono::milliseconds(800));
  ASSERT_TRUE(waiter->prepare());
  const auto result = testing::pollUntilResult(*waiter);
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().payloadAs<DownloadFailurePayload>().kind, BrowserDownloadFailureKind::timedOutBeforeStart);
  for (const auto* release : {"Fetch.disable", "debugger.unsubscribe", "debugger.lease.release"}) {
    EXPECT_EQ(bridge_->count(release), 1U) << release;
  }
  EXPECT_EQ(bridge_->count("downloads.unsubscribe"), 2U);
  // The tab is free again: the page is reached without interception.
  EXPECT_FALSE(evaluate("1"));
}

}  // namespace
}  // namespace browser_provider
