#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "browser_provider/page_waiters/file_chooser/browser_file_chooser_waiter.hpp"
#include "browser_provider/page_waiters/navigation/browser_navigation_waiter.hpp"
#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/chromium_observed_browser.hpp"
#include "foundation/text/uuid.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

stand_ins::StandInResponse waiterPages(const stand_ins::StandInRequest& request) {
  const auto page = [](std::string body) {
    return stand_ins::StandInResponse{200, {{"Content-Type", "text/html"}}, "<!doctype html><body>" + body + "</body>"};
  };
  if (request.target.starts_with("/upload")) return page("<input type='file' id='files'>");
  if (request.target.starts_with("/flow/done")) return page("done");
  return page("<a id='next' href='/flow/done'>next</a>");
}

// Debian's chromium with a throw-away profile, and the loopback site it shows.
struct ChromiumWaiterBed {
  foundation::testing::TemporaryDirectory profile;
  std::optional<testing::ChromiumDebuggingPipe> browser;
  stand_ins::LoopbackHttpsServer site{std::nullopt, waiterPages};
};

// The waiters against the real browser, behind the broker's protocol on a real socket. One browser serves
// the suite; each test has a broker of its own and new tabs.
class PageWaitersInChromium : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bed_ = std::make_unique<ChromiumWaiterBed>();
    auto started = testing::ChromiumDebuggingPipe::start(bed_->profile.path());
    ASSERT_TRUE(started) << started.error();
    bed_->browser.emplace(std::move(*started));
  }
  static void TearDownTestSuite() { bed_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(bed_ != nullptr && bed_->browser.has_value());
    broker_.emplace(*bed_->browser);
  }
  void TearDown() override { broker_.reset(); }

  std::string pageURL(std::string_view path) const {
    return "http://site.test:" + std::to_string(bed_->site.port()) + std::string(path);
  }
  BrowserPageTarget target(std::int64_t tabID) const { return {"chromium", "pipe", tabID}; }

  CorvaneZurireviBrowserNavigationWaiter navigationWaiter(std::int64_t tabID, BrowserNavigationWaitKind kind,
                                                          std::int64_t timeoutMilliseconds = 15'000) {
    return {"request", "invocation", BrowserNavigationWaitRequest{target(tabID), std::move(kind), timeoutMilliseconds},
            broker_->connection(), broker_->broker()};
  }
  template <class Waiter>
  static auto pollUntilResult(Waiter& waiter) {
    for (;;) {
      if (auto result = waiter.poll()) return std::move(*result);
    }
  }
  // A new tab with `path` loaded, waited for by a load-state wait of its own.
  std::int64_t loadedTab(std::string_view path) {
    auto tab = broker_->openTab(pageURL(path));
    EXPECT_TRUE(tab) << tab.error();
    auto loaded = navigationWaiter(*tab, BrowserNavigationURLWait{pageURL(path), "load"});
    EXPECT_TRUE(loaded.prepare().has_value());
    auto result = pollUntilResult(loaded);
    EXPECT_TRUE(result.has_value()) << result.error().code();
    return *tab;
  }
  // Runs `expression` in the tab as a user's gesture would, through the broker like every other command.
  void run(std::int64_t tabID, const std::string& expression) {
    const PersistentTabChannel channel(target(tabID), broker_->connection(), broker_->broker());
    auto ran = channel.sendCommand("Runtime.evaluate", JsonObject{{"expression", expression}, {"userGesture", true}},
                                   BrowserConnectionClock::now() + std::chrono::seconds(10));
    ASSERT_TRUE(ran.has_value()) << ran.error().code();
  }

  static inline std::unique_ptr<ChromiumWaiterBed> bed_;
  std::optional<testing::ChromiumObservedBrowser> broker_;
};

TEST_F(PageWaitersInChromium, URLWaitSeesTheMainFrameNavigate) {
  const auto tabID = loadedTab("/start");
  auto waiter = navigationWaiter(tabID, BrowserNavigationURLWait{"**/done", std::nullopt});
  ASSERT_TRUE(waiter.prepare().has_value());
  EXPECT_FALSE(waiter.poll().has_value());
  run(tabID, "document.getElementById('next').click()");
  const auto result = pollUntilResult(waiter);
  ASSERT_TRUE(result.has_value()) << result.error().code();
  EXPECT_EQ(*result->findString("triggeringEvent"), "Page.frameNavigated");
  EXPECT_EQ(*result->findString("url"), pageURL("/flow/done"));
  EXPECT_FALSE(broker_->leased(tabID));
  EXPECT_EQ(broker_->count("debugger.unsubscribe"), broker_->count("debugger.subscribe"));
}

TEST_F(PageWaitersInChromium, FileChooserWaitBindsTheClickedInput) {
  const auto tabID = loadedTab("/upload");
  CorvaneZurireviBrowserFileChooserWaiter waiter("request", "invocation", target(tabID), 3'000, broker_->connection(),
                                                 broker_->broker());
  ASSERT_TRUE(waiter.prepare().has_value());
  run(tabID, "document.getElementById('files').click()");
  const auto result = pollUntilResult(waiter);
  ASSERT_TRUE(result.has_value()) << result.error().code();
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(result->identifier));
  EXPECT_FALSE(result->isMultiple);
  EXPECT_GE(result->backendDOMNodeID, 1);
  EXPECT_EQ(result->sourceDocument.url, pageURL("/upload"));
  // The binding keeps the lease; interception is off again.
  EXPECT_TRUE(broker_->leased(tabID));
  EXPECT_EQ(broker_->count("Page.setInterceptFileChooserDialog"), 2U);
  const PersistentTabChannel channel(target(tabID), broker_->connection(), broker_->broker());
  auto node = channel.sendCommand("DOM.describeNode", JsonObject{{"backendNodeId", result->backendDOMNodeID}},
                                  BrowserConnectionClock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(node.has_value()) << node.error().code();
  EXPECT_EQ(*node->find("node")->findString("nodeName"), "INPUT");
  const auto later = BrowserConnectionClock::now() + std::chrono::seconds(5);
  EXPECT_TRUE(broker_->connection()->releaseDebuggerLease(tabID, later).has_value());
}

TEST_F(PageWaitersInChromium, FileChooserWaitAtItsDeadlineHasReleasedEverything) {
  const auto tabID = loadedTab("/upload");
  CorvaneZurireviBrowserFileChooserWaiter waiter("request", "invocation", target(tabID), 200, broker_->connection(),
                                                 broker_->broker());
  ASSERT_TRUE(waiter.prepare().has_value());
  const auto result = pollUntilResult(waiter);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            BrowserProgramFailure::browserFileUploadFailed(BrowserFileUploadFailureKind::chooserTimedOut,
                                                           "file-chooser-not-observed-before-timeout",
                                                           target(tabID).jsonValue(), false));
  EXPECT_FALSE(broker_->leased(tabID));
  EXPECT_EQ(broker_->count("Page.setInterceptFileChooserDialog"), 2U);
  EXPECT_EQ(broker_->count("debugger.unsubscribe"), broker_->count("debugger.subscribe"));
}

}  // namespace
}  // namespace browser_provider
