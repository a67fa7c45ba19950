// Frame trees and flat frame routes of a real page: headless chromium over its debugging pipe shows a
// loopback page whose iframes come from other sites, so they live in flat child sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser_provider/prepared_sessions/frames/browser_flat_frame_route.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"
#include "browser_provider/prepared_sessions/frames/reload_source_read.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"
#include "browser_provider/prepared_sessions/frames/testing/test_chromium.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using Failure = BrowserProgramFailure;
using Operation = CorvaneZurireviPageOperation;

// main.test shows a same-site iframe and one of outer.test, which shows one of inner.test; each frame's
// query is its page's, so the frames of one test's tab are told from an earlier test's.
stand_ins::StandInResponse framedPages(const stand_ins::StandInRequest& request) {
  const auto page = [](std::string body) {
    return stand_ins::StandInResponse{200, {{"Content-Type", "text/html"}}, "<!doctype html><body>" + body + "</body>"};
  };
  const auto host = request.header("Host").value_or("");
  const auto port = host.substr(host.find(':'));
  const auto split = request.target.find('?');
  const auto path = request.target.substr(0, split);
  const auto query = split == std::string::npos ? std::string() : request.target.substr(split);
  if (path == "/") {
    return page("<iframe src='/same" + query + "'></iframe><iframe src='http://outer.test" + port + "/outer" + query +
                "'></iframe>");
  }
  if (path == "/outer") return page("<iframe src='http://inner.test" + port + "/inner" + query + "'></iframe>");
  return page("leaf");
}

class FlatFrameRouteBed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new stand_ins::LoopbackHttpsServer(std::nullopt, framedPages);
    testing::startTestChromium(false);
    browser_ = testing::testChromiumBrowser();
  }
  static void TearDownTestSuite() {
    testing::stopTestChromium();
    browser_ = nullptr;
    delete server_;
  }
  void SetUp() override {
    ASSERT_NE(browser_, nullptr);
    connection_.emplace(*browser_);
    query_ = "?tab=" + std::to_string(++tabsOpened_);
    auto tab = connection_->openTab(mainURL());
    ASSERT_TRUE(tab) << tab.error();
    tabID_ = *tab;
  }
  std::string mainURL() const { return "http://main.test:" + std::to_string(server_->port()) + "/" + query_ + "#start"; }
  CorvaneZurireviDebuggerPageSession session(Operation operation, std::chrono::nanoseconds left = 10s) {
    return {*connection_, clock_, BrowserPageTarget{"instance", "connection", tabID_}, operation, clock_.now() + left};
  }
  // The frame id of the iframe showing `path`, as the browser itself reports its iframe targets.
  std::string iframeOf(const std::string& path) const {
    auto targets = browser_->command("Target.getTargets", foundation::JsonObject{});
    if (!targets) return {};
    for (const auto& info : *targets->find("targetInfos")->ifArray()) {
      if (*info.findString("type") == "iframe" && info.findString("url")->ends_with(path)) return *info.findString("targetId");
    }
    return {};
  }
  std::size_t countOf(std::string_view method) const {
    return static_cast<std::size_t>(std::ranges::count_if(connection_->commands, [&](const auto& c) { return c.first == method; }));
  }

  static inline testing::ChromiumDebuggingPipe* browser_ = nullptr;
  static inline stand_ins::LoopbackHttpsServer* server_ = nullptr;
  static inline int tabsOpened_ = 0;
  std::string query_;
  foundation::SystemClock clock_;
  std::optional<testing::ChromiumPageConnection> connection_;
  std::int64_t tabID_ = 0;
};

TEST_F(FlatFrameRouteBed, ReadsTheMainFrameAndTheFrameListOfARealPage) {
  auto reading = session(Operation::inspect);
  auto mainFrame = runMainFrameRead(reading);
  ASSERT_TRUE(mainFrame) << mainFrame.error().code();
  EXPECT_EQ(mainFrame->url, mainURL());
  EXPECT_FALSE(mainFrame->loaderID.empty());

  auto reload = session(Operation::navigate);
  EXPECT_EQ(runReloadSourceRead(reload), *mainFrame);

  auto listing = session(Operation::inspect);
  auto frames = runPrepared(listing, [](CorvaneZurireviDebuggerPageSession& s) { return fetchFrameList(s); });
  ASSERT_TRUE(frames) << frames.error().code();
  ASSERT_GE(frames->size(), 2u);
  EXPECT_EQ(frames->front().document(), *mainFrame);
  EXPECT_TRUE(frames->front().isMain);
  EXPECT_TRUE(std::ranges::none_of(frames->begin() + 1, frames->end(), [](const auto& f) { return f.isMain; }));
  // The same-site iframe is in the tab's own tree; the iframe of another site is not.
  EXPECT_TRUE(std::ranges::any_of(*frames, [&](const auto& f) { return f.url.ends_with("/same" + query_); }));
  EXPECT_TRUE(std::ranges::none_of(*frames, [&](const auto& f) { return f.url.ends_with("/outer" + query_); }));
}

TEST_F(FlatFrameRouteBed, RoutesNestedFramesOfOtherSitesThroughTheirChildSessions) {
  const auto outer = iframeOf("/outer" + query_);
  const auto inner = iframeOf("/inner" + query_);
  ASSERT_FALSE(outer.empty());
  ASSERT_FALSE(inner.empty());
  auto routing = session(Operation::click);
  auto routes = runPrepared(routing, [&](CorvaneZurireviDebuggerPageSession& s)
                                         -> std::expected<std::pair<BrowserFlatFrameRoute, BrowserFlatFrameRoute>, Failure> {
    auto outerRoute = resolveFlatFrameRoute(s, outer);
    if (!outerRoute) return std::unexpected(outerRoute.error());
    const auto enables = countOf("Page.enable");
    auto innerRoute = resolveFlatFrameRoute(s, inner);
    if (!innerRoute) return std::unexpected(innerRoute.error());
    // Found again, the outer frame's session is not enabled a second time, nor the flat sessions prepared.
    const auto enablesAfterInner = countOf("Page.enable");
    auto again = resolveFlatFrameRoute(s, outer);
    if (!again) return std::unexpected(again.error());
    EXPECT_EQ(*again, *outerRoute);
    EXPECT_EQ(countOf("Page.enable"), enablesAfterInner);
    EXPECT_GE(enablesAfterInner, enables);
    EXPECT_EQ(s.initializedFlatSessions.size(), 2u);
    // A command routed to the child session runs in the frame's own document.
    auto location = s.sendCommand("Runtime.evaluate", foundation::JsonObject{{"expression", "location.pathname"}},
                                  std::nullopt, {}, innerRoute->sessionID);
    EXPECT_TRUE(location && *location->find("result")->findString("value") == "/inner");
    return std::pair{*outerRoute, *innerRoute};
  });
  ASSERT_TRUE(routes) << routes.error().code() << " " << (routes.error().kind() == Failure::Case::stalePageReference ? routes.error().payloadAs<std::string>() : "");
  const auto& [outerRoute, innerRoute] = *routes;
  EXPECT_EQ(outerRoute.frameID, outer);
  EXPECT_EQ(outerRoute.targetID, outer);
  EXPECT_EQ(innerRoute.frameID, inner);
  // The inner frame's parent is the outer frame, and its session is not the outer one's.
  EXPECT_EQ(innerRoute.parentFrameID, outer);
  EXPECT_NE(innerRoute.sessionID, outerRoute.sessionID);
  EXPECT_EQ(innerRoute.attachmentID, outerRoute.attachmentID);
  EXPECT_FALSE(outerRoute.loaderID.empty());
  // The runner ended the subscription the first resolution made, and gave the lease back.
  EXPECT_EQ(connection_->endedSubscriptions, std::vector<std::string>{"flat-sessions-of-tab-" + std::to_string(tabID_)});
  EXPECT_FALSE(routing.flatSessionSubscriptionID);
  auto next = session(Operation::inspect);
  EXPECT_TRUE(runMainFrameRead(next));
}

TEST_F(FlatFrameRouteBed, RefusesFramesNoChildSessionShows) {
  struct Case {
    const char* name;
    std::string frameID;
    Failure expected;
  };
  const std::vector<Case> cases = {
      {"empty", "", Failure::stalePageReference("flat-frame-frame-id-empty")},
      {"unknown", "NO-SUCH-FRAME", Failure::stalePageReference("flat-frame-selected-frame-session-unavailable")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto routing = session(Operation::inspect, 1500ms);
    const auto started = clock_.now();
    auto route = runPrepared(routing, [&](CorvaneZurireviDebuggerPageSession& s) { return resolveFlatFrameRoute(s, c.frameID); });
    ASSERT_FALSE(route);
    EXPECT_EQ(route.error(), c.expected);
    // Waiting for a frame that never comes ends at the deadline, not long after it, and waits for the
    // browser's events between passes instead of asking the children again and again.
    EXPECT_LT(clock_.now() - started, 5s);
    EXPECT_LT(countOf("Page.getFrameTree"), 20u);
  }
}

TEST_F(FlatFrameRouteBed, MapsFailedAndLateDevToolsCommandsToTheirMethod) {
  auto reading = session(Operation::inspect);
  auto failed = runPrepared(reading, [](CorvaneZurireviDebuggerPageSession& s) {
    return s.sendCommand("Page.noSuchCommand", foundation::JsonObject{});
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), Failure::Case::debuggerCommandFailed);
  EXPECT_EQ(failed.error().payloadAs<DebuggerCommandFailurePayload>().command, "Page.noSuchCommand");

  // A promise the page never settles: the command's own deadline ends it, named after the method.
  auto waiting = session(Operation::inspect);
  const auto started = clock_.now();
  auto late = runPrepared(waiting, [&](CorvaneZurireviDebuggerPageSession& s) {
    return s.sendCommand("Runtime.evaluate",
                         foundation::JsonObject{{"expression", "new Promise(() => {})"}, {"awaitPromise", true}},
                         clock_.now() + 300ms);
  });
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), Failure::browserCommandDeadlineExceeded("Runtime.evaluate"));
  EXPECT_LT(clock_.now() - started, 3s);
}

TEST_F(FlatFrameRouteBed, ASessionRunTwiceRoutesAgainUnderItsNewAttachment) {
  const auto outer = iframeOf("/outer" + query_);
  auto routing = session(Operation::inspect);
  const auto resolve = [&](CorvaneZurireviDebuggerPageSession& s) { return resolveFlatFrameRoute(s, outer); };
  auto first = runPrepared(routing, resolve);
  ASSERT_TRUE(first) << first.error().code();
  auto second = runPrepared(routing, resolve);
  ASSERT_TRUE(second) << second.error().code();
  // The lease was given back in between: a new root attachment and a new child session.
  EXPECT_NE(second->attachmentID, first->attachmentID);
  EXPECT_NE(second->sessionID, first->sessionID);
  EXPECT_EQ(second->frameID, outer);
  EXPECT_EQ(connection_->endedSubscriptions.size(), 2u);
}

}  // namespace
}  // namespace browser_provider
