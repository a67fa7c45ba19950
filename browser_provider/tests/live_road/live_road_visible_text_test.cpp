// "browser.page.visibleText" and "browser.page.domState" over the whole road: the read-only page entries and
// the service's DOM element calls on the provider's broker client, the provider in broker mode, chromium with
// the stand-in extension, and fixture pages with a same-site frame and with many buttons.
#include <gtest/gtest.h>

#include "browser_provider/locator/element_actions_service/locator_element_actions.hpp"
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"
#include "browser_provider/page_actions/read_only/read_only_page_actions.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/element_calls/dom_element_calls.hpp"
#include "browser_provider/tests/live_road/live_road_broker_tab.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadVisibleText : public LiveRoadBrokerTab {
 protected:
  void open(const std::string& page) {
    openBrokerTab(page);
    if (HasFatalFailure()) return;
    actions_->attach(*client_);
    actions_->attach(DOMReferencePointClicker(&CorvaneZurireviPagePointerClicker::clickPoint));
    addReadOnlyPageActions(entries_, PageActionServices{clock_, nullptr});
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> visibleText() {
    const BrowserProgramJSONValue arguments(JsonObject{{"target", pageTarget().jsonValue()}});
    return entries_.find("browser.page.visibleText")
        ->execute(BrowserOwnedCall{"browser.page.visibleText", arguments, invocation_.get(), nullptr, nullptr, nullptr,
                                   nullptr, *connections_});
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> elementCall(std::string_view method,
                                                                            JsonObject arguments = {}) {
    arguments.emplace("target", pageTarget().jsonValue());
    const BrowserProgramJSONValue value(arguments);
    return calls_.execute(
        BrowserOwnedCall{method, value, invocation_.get(), nullptr, nullptr, nullptr, nullptr, *connections_});
  }

  std::shared_ptr<foundation::SystemClock> clock_ = std::make_shared<foundation::SystemClock>();
  PageActionEntries entries_;
  std::shared_ptr<LocatorElementActions> actions_ = std::make_shared<LocatorElementActions>();
  DOMElementCalls calls_{actions_};
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(LiveRoadVisibleText, ReadsBothFramesAsBlocksLaterCallsCanName) {
  open("/pages/visible_text_frames.html");
  if (HasFatalFailure()) return;
  auto result = visibleText();
  ASSERT_TRUE(result) << failureText(result.error());
  EXPECT_EQ(*result->findString("status"), "succeeded");
  const auto& frames = *result->find("frames")->ifArray();
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(*frames[0].find("isMain"), Json(true));
  EXPECT_TRUE(frames[1].findString("url")->ends_with("/pages/visible_text_child.html"));
  bool childButton = false;
  for (const auto& block : *result->find("blocks")->ifArray()) {
    EXPECT_NE(block.findString("elementRef"), nullptr);
    ASSERT_NE(block.findString("frameId"), nullptr);
    childButton = childButton || (*block.findString("text") == "Child button" &&
                                  *block.findString("frameId") == *frames[1].findString("frameId"));
  }
  EXPECT_TRUE(childButton);
  EXPECT_LE(*result->find("truncation")->find("serializedCharacters")->ifInteger(), 20'000);
  EXPECT_EQ(encodedData(*result)->find("secret-fixture"), std::string::npos);
  EXPECT_TRUE(result->findString("snapshotId")->size() > 0);
}

// What the extension's debugger session gives for a frame of the other site, recorded: its tab's frame list
// leaves the frame out, so it is neither read nor reported unavailable; the same-site frame beside it is read.
TEST_F(LiveRoadVisibleText, AFrameOfTheOtherSiteIsLeftOutOfTheTabsFrameList) {
  open("/pages/visible_text_cross_site.html");
  if (HasFatalFailure()) return;
  auto result = visibleText();
  ASSERT_TRUE(result) << failureText(result.error());
  const auto& truncation = *result->find("truncation");
  EXPECT_EQ(*truncation.find("sourceFrameCount"), Json(2));
  EXPECT_EQ(*truncation.find("unavailableFrames"), Json(JsonArray{}));
  const auto& frames = *result->find("frames")->ifArray();
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_TRUE(frames[1].findString("url")->ends_with("/pages/visible_text_child.html?same"));
}

TEST_F(LiveRoadVisibleText, DOMStateIdsClickTheirElementsAndGoStaleWithTheDocument) {
  open("/pages/dom_state_buttons.html");
  if (HasFatalFailure()) return;
  auto first = elementCall("browser.page.domState");
  ASSERT_TRUE(first) << failureText(first.error());
  const auto& state = *first->findString("state");
  EXPECT_TRUE(state.starts_with("<input node_id=1 ")) << state.substr(0, 200);
  EXPECT_NE(state.find("<button node_id=4>Button 1</button>"), std::string::npos);
  auto second = elementCall("browser.page.domState");
  ASSERT_TRUE(second) << failureText(second.error());
  EXPECT_EQ(*second->findString("state"), state);

  auto clicked = elementCall("browser.page.domClick", {{"nodeID", "6"}, {"clickCount", 1}});
  ASSERT_TRUE(clicked) << failureText(clicked.error());
  EXPECT_EQ(pageValue("document.body.dataset.clicked"), Json("b3"));

  // A new document: its read numbers from "1", and an id only the old document had no longer resolves.
  const auto lastID = *(*first->find("blocks")->ifArray()).back().findString("node_id");
  EXPECT_EQ(pageValue("location.href = '/pages/visible_text_child.html'; true"), Json(true));
  ASSERT_TRUE(firstWithin(kWaitLimit, [&]() -> std::optional<bool> {
    return pageValue("document.title === 'Visible text child' && document.readyState === 'complete'") == Json(true)
               ? std::optional(true)
               : std::nullopt;
  }));
  auto navigated = elementCall("browser.page.domState");
  ASSERT_TRUE(navigated) << failureText(navigated.error());
  EXPECT_EQ(*navigated->findString("state"), "<button node_id=1>Child button</button>");
  auto stale = elementCall("browser.page.domClick", {{"nodeID", lastID}, {"clickCount", 1}});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), BrowserProgramFailure::stalePageReference("DOM node " + lastID + " is stale or missing"));
}

}  // namespace
}  // namespace browser_provider
