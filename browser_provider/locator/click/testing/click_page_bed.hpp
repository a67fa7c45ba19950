#pragma once
// For tests: the frame page bed whose tab's debugger the bed holds while a test works in click page
// sessions on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider::testing {

class ClickPageBed : public LocatorFramePageBed {
 protected:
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

 private:
  bool leased_ = false;
};

inline void ClickPageBed::TearDown() {
  if (leased_) (void)chromium_->releaseDebuggerLease(tabID_, clock_.now() + std::chrono::seconds(2));
}

inline void ClickPageBed::open(std::string_view name) {
  openPage(name);
  if (::testing::Test::HasFatalFailure()) return;
  auto leasing = session();
  ASSERT_TRUE(leasing.acquireDebuggerLease());
  leased_ = true;
}

inline CorvaneZurireviDebuggerPageSession ClickPageBed::session(std::chrono::milliseconds left) {
  return {*chromium_, clock_, target(), CorvaneZurireviPageOperation::click, clock_.now() + left};
}

inline std::string ClickPageBed::pageURL(std::string_view site, std::string_view name) const {
  return pages_->url(site, "/pages/" + std::string(name));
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
