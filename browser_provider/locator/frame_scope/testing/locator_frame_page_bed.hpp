#pragma once
// For tests: one headless chromium per test program and the fixture pages of two sites, so a page of
// site-a shows same-site iframes in its own process and site-b iframes out of process, reached through
// flat child sessions. Each test opens its own tab; its steps run in prepared page sessions, through a
// scripted connection in front of the browser where a test needs an answer no page gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/locator/frame_scope/testing/scripted_page_commands.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"
#include "browser_provider/prepared_sessions/frames/testing/test_chromium.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider::testing {

class LocatorFramePageBed : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // Opens `page` of site-a in a new tab of its own.
  void openPage(std::string_view page);
  // The test's tab, as a page call names it.
  BrowserPageTarget target() const { return BrowserPageTarget{"instance", "connection", tabID_}; }
  CorvaneZurireviDebuggerPageSession session(
      PageSessionConnection& connection,
      CorvaneZurireviPageOperation operation = CorvaneZurireviPageOperation::inspect);
  // `body` in a prepared session on the browser itself, or on `connection` in front of it.
  template <class Body>
  auto run(Body&& body, PageSessionConnection* connection = nullptr) {
    auto prepared = session(connection != nullptr ? *connection : *chromium_);
    return runPrepared(prepared, body);
  }
  // A scripted connection in front of the browser.
  ScriptedPageCommands scripted(ScriptedPageCommands::Script script) {
    return ScriptedPageCommands(std::move(script), &*chromium_);
  }
  // A script run, in a helper world, in the frame at the end of the owners `selectors` select; its value.
  foundation::Json evaluateIn(const std::vector<std::string>& selectors, const std::string& expression);
  // A script run in the top document's own world, where the page's scripts run; its value.
  foundation::Json evaluateInPage(const std::string& expression);
  // As evaluateInPage, but no value is no failure: a read while a navigation tears the document down.
  std::optional<foundation::Json> evaluateInPageIfAny(const std::string& expression);
  // Reloads the tab's page; a success once the new document (not the old one, still answering while the
  // reload starts) has loaded.
  ::testing::AssertionResult reloadUntilLoaded();
  // The number of commands of `method` the browser was sent so far.
  std::size_t sentCount(std::string_view method) const;

  static inline ChromiumDebuggingPipe* browser_ = nullptr;
  static inline stand_ins::FixturePagesServer* pages_ = nullptr;
  foundation::SystemClock clock_;
  std::optional<ChromiumPageConnection> chromium_;
  std::int64_t tabID_ = 0;
};

// The scope from the top document through the owner elements `selectors` select, one per frame level, as
// the page shows it now: each owner found by a query in its document, each child reached beside its owner
// or, out of process, through its flat route.
std::expected<BrowserLocatorFrameScope, BrowserProgramFailure> liveFrameScope(
    CorvaneZurireviDebuggerPageSession& session, const std::vector<std::string>& selectors);

// A stale reference's reason, or the code of any other failure: what a frame test compares.
inline std::string failureReason(const BrowserProgramFailure& failure) {
  return failure.kind() == BrowserProgramFailure::Case::stalePageReference ? failure.payloadAs<std::string>()
                                                                           : failure.code();
}

// The "result" of `expression` run, in a helper world, in the last frame of `scope`.
std::expected<foundation::Json, BrowserProgramFailure> evaluateInFrame(CorvaneZurireviDebuggerPageSession& session,
                                                                       const BrowserLocatorFrameScope& scope,
                                                                       const std::string& expression,
                                                                       bool returnByValue);

// The remote object of the element `selector` selects in the last frame of `scope`, in a helper world of
// that frame; released by the caller.
std::expected<std::string, BrowserProgramFailure> elementObjectIn(CorvaneZurireviDebuggerPageSession& session,
                                                                  const BrowserLocatorFrameScope& scope,
                                                                  const std::string& selector);

// The fixture's steps; here rather than in the library, so GoogleTest is linked once, into the test program.
inline void LocatorFramePageBed::SetUpTestSuite() {
  startTestChromium();
  browser_ = testChromiumBrowser();
  pages_ = testFixturePages();
}

inline void LocatorFramePageBed::TearDownTestSuite() {
  stopTestChromium();
  pages_ = nullptr;
  browser_ = nullptr;
}

inline void LocatorFramePageBed::openPage(std::string_view page) {
  ASSERT_NE(browser_, nullptr);
  chromium_.emplace(*browser_);
  auto tab = chromium_->openTab(pages_->url(stand_ins::kFixtureSiteA, "/pages/" + std::string(page)));
  ASSERT_TRUE(tab) << tab.error();
  tabID_ = *tab;
}

inline CorvaneZurireviDebuggerPageSession LocatorFramePageBed::session(PageSessionConnection& connection,
                                                                       CorvaneZurireviPageOperation operation) {
  return {connection, clock_, target(), operation, clock_.now() + std::chrono::seconds(15)};
}

inline foundation::Json LocatorFramePageBed::evaluateIn(const std::vector<std::string>& selectors,
                                                        const std::string& expression) {
  auto value =
      run([&](CorvaneZurireviDebuggerPageSession& s) -> std::expected<foundation::Json, BrowserProgramFailure> {
        auto scope = liveFrameScope(s, selectors);
        if (!scope) return std::unexpected(scope.error());
        auto answer = evaluateInFrame(s, *scope, expression, true);
        if (!answer) return std::unexpected(answer.error());
        const auto* found = answer->find("value");
        return found != nullptr ? *found : foundation::Json();
      });
  EXPECT_TRUE(value) << expression << ": " << (value ? "" : value.error().code());
  return value.value_or(foundation::Json());
}

inline std::optional<foundation::Json> LocatorFramePageBed::evaluateInPageIfAny(const std::string& expression) {
  auto value = run([&](CorvaneZurireviDebuggerPageSession& s) {
    return s.sendCommand("Runtime.evaluate",
                         foundation::JsonObject{{"expression", expression}, {"returnByValue", true}});
  });
  const auto* result = value ? value->find("result") : nullptr;
  const auto* found = result != nullptr ? result->find("value") : nullptr;
  if (found == nullptr) return std::nullopt;
  return *found;
}

inline ::testing::AssertionResult LocatorFramePageBed::reloadUntilLoaded() {
  // The reload may end the document before its evaluation answers.
  evaluateInPageIfAny("window.reloadAsked = true, location.reload(), true");
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < patience) {
    if (evaluateInPageIfAny("window.reloadAsked === undefined && document.readyState === 'complete'") ==
        foundation::Json(true)) {
      return ::testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ::testing::AssertionFailure() << "the reloaded page did not load in 30 s";
}

inline foundation::Json LocatorFramePageBed::evaluateInPage(const std::string& expression) {
  auto value = evaluateInPageIfAny(expression);
  EXPECT_TRUE(value.has_value()) << expression;
  return value.value_or(foundation::Json());
}

inline std::size_t LocatorFramePageBed::sentCount(std::string_view method) const {
  return static_cast<std::size_t>(
      std::ranges::count_if(chromium_->commands, [&](const auto& command) { return command.first == method; }));
}

}  // namespace browser_provider::testing
