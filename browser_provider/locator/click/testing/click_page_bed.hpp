#pragma once
// For tests: Debian's chromium, headless, started once per test program, showing the fixture pages; each
// test opens a page in a tab of its own and works in a click page session that holds the tab's debugger.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"
#include "browser_provider/prepared_sessions/frames/testing/test_chromium.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider::testing {

class ClickPageBed : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void TearDown() override;

  // The fixture page `name` of site A, loaded in a new tab whose debugger the bed then holds.
  void open(std::string_view name);
  // A session on the tab for a page-changing click, ending after `left`.
  CorvaneZurireviDebuggerPageSession session(std::chrono::milliseconds left = std::chrono::seconds(20));
  // The value `expression` gives in the page (on `route`, a flat session), returned by value.
  foundation::Json evaluate(std::string_view expression, const std::optional<std::string>& route = std::nullopt);
  // The backend node id of the element `expression` gives.
  std::int64_t backendNodeOf(std::string_view expression, const std::optional<std::string>& route = std::nullopt);
  // The id of the frame the iframe element `expression` gives holds.
  std::string frameOwnedBy(std::string_view expression);
  std::string pageURL(std::string_view site, std::string_view name) const;
  BrowserPageTarget pageTarget() const;

  foundation::SystemClock clock_;
  std::optional<ChromiumPageConnection> connection_;
  std::int64_t tabID_ = 0;

 private:
  bool leased_ = false;
};

inline void ClickPageBed::SetUpTestSuite() { startTestChromium(); }

inline void ClickPageBed::TearDownTestSuite() { stopTestChromium(); }

inline void ClickPageBed::TearDown() {
  if (leased_) (void)connection_->releaseDebuggerLease(tabID_, clock_.now() + std::chrono::seconds(2));
}

inline void ClickPageBed::open(std::string_view name) {
  ASSERT_NE(testChromiumBrowser(), nullptr);
  connection_.emplace(*testChromiumBrowser());
  auto tab = connection_->openTab(pageURL(stand_ins::kFixtureSiteA, name));
  ASSERT_TRUE(tab) << tab.error();
  tabID_ = *tab;
  auto leasing = session();
  ASSERT_TRUE(leasing.acquireDebuggerLease());
  leased_ = true;
}

inline CorvaneZurireviDebuggerPageSession ClickPageBed::session(std::chrono::milliseconds left) {
  return {*connection_, clock_, pageTarget(), CorvaneZurireviPageOperation::click, clock_.now() + left};
}

inline BrowserPageTarget ClickPageBed::pageTarget() const { return BrowserPageTarget{"instance", "connection", tabID_}; }

inline std::string ClickPageBed::pageURL(std::string_view site, std::string_view name) const {
  return testFixturePages()->url(site, "/pages/" + std::string(name));
}

inline foundation::Json ClickPageBed::evaluate(std::string_view expression, const std::optional<std::string>& route) {
  auto reading = session();
  auto answer = reading.sendCommand(
      "Runtime.evaluate", foundation::JsonObject{{"expression", std::string(expression)}, {"returnByValue", true}},
      std::nullopt, {}, route);
  EXPECT_TRUE(answer) << expression;
  const auto* result = answer ? answer->find("result") : nullptr;
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  return value != nullptr ? *value : foundation::Json();
}

inline std::int64_t ClickPageBed::backendNodeOf(std::string_view expression, const std::optional<std::string>& route) {
  auto reading = session();
  auto answer = reading.sendCommand("Runtime.evaluate",
                                    foundation::JsonObject{{"expression", std::string(expression)}}, std::nullopt, {},
                                    route);
  const auto* result = answer ? answer->find("result") : nullptr;
  const auto* objectID = result != nullptr ? result->findString("objectId") : nullptr;
  EXPECT_NE(objectID, nullptr) << expression;
  if (objectID == nullptr) return 0;
  auto described = reading.sendCommand("DOM.describeNode", foundation::JsonObject{{"objectId", *objectID}},
                                       std::nullopt, {}, route);
  (void)reading.sendCommand("Runtime.releaseObject", foundation::JsonObject{{"objectId", *objectID}}, std::nullopt, {},
                            route);
  const auto* node = described ? described->find("node") : nullptr;
  const auto* backend = node != nullptr ? node->find("backendNodeId") : nullptr;
  EXPECT_TRUE(backend != nullptr && backend->ifInteger() != nullptr) << expression;
  return backend != nullptr && backend->ifInteger() != nullptr ? *backend->ifInteger() : 0;
}

inline std::string ClickPageBed::frameOwnedBy(std::string_view expression) {
  auto reading = session();
  auto described = reading.sendCommand("DOM.describeNode",
                                       foundation::JsonObject{{"backendNodeId", backendNodeOf(expression)}});
  const auto* node = described ? described->find("node") : nullptr;
  const auto* frameID = node != nullptr ? node->findString("frameId") : nullptr;
  EXPECT_NE(frameID, nullptr) << expression;
  return frameID != nullptr ? *frameID : std::string();
}

}  // namespace browser_provider::testing
