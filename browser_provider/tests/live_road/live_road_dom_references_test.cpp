// A program's browser.page.domClick and browser.page.domScroll over the whole road: the service's DOM element
// calls and the locator engine on the provider's broker client, the provider in broker mode, chromium with the
// stand-in extension, and the DOM references fixture page. The node ids come from the service's DOM state read
// over the same broker connection, registered for the program's browser session.
#include <gtest/gtest.h>

#include "browser_provider/locator/element_actions_service/locator_element_actions.hpp"
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/element_calls/dom_element_calls.hpp"
#include "browser_provider/tests/live_road/live_road_broker_tab.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadDOMReferences : public LiveRoadBrokerTab {
 protected:
  void SetUp() override {
    LiveRoadBrokerTab::SetUp();
    if (HasFatalFailure()) return;
    openBrokerTab("/pages/dom_references.html");
    if (HasFatalFailure()) return;
    actions_->attach(*client_);
    actions_->attach(DOMReferencePointClicker(&CorvaneZurireviPagePointerClicker::clickPoint));
  }

  // The tab's DOM state read through the service, as a program reads it: each element's node id by text.
  std::map<std::string, std::string> captureNodeIDs() {
    auto state = call("browser.page.domState", {});
    EXPECT_TRUE(state) << failureText(state.error());
    std::map<std::string, std::string> ids;
    if (!state) return ids;
    for (const auto& element : *state->find("blocks")->ifArray()) {
      ids[*element.findString("text")] = *element.findString("node_id");
    }
    return ids;
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(std::string_view method, JsonObject arguments) {
    arguments.emplace("target", pageTarget().jsonValue());
    const BrowserProgramJSONValue value(arguments);
    return calls_.execute(BrowserOwnedCall{method, value, invocation_.get(), nullptr, nullptr, nullptr, nullptr,
                                           *connections_});
  }

  std::shared_ptr<LocatorElementActions> actions_ = std::make_shared<LocatorElementActions>();
  DOMElementCalls calls_{actions_};
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(LiveRoadDOMReferences, ANodeIDClicksItsElementAndScrollsTheListUnderIt) {
  const auto ids = captureNodeIDs();
  ASSERT_TRUE(ids.contains("Press") && ids.contains("one two three four five")) << ids.size() << " ids";
  auto clicked = call("browser.page.domClick", {{"nodeID", ids.at("Press")}, {"clickCount", 1}});
  ASSERT_TRUE(clicked) << failureText(clicked.error());
  EXPECT_EQ(*clicked->find("operation"), Json("domClick"));
  EXPECT_EQ(*clicked->find("target"), pageTarget().jsonValue());
  EXPECT_EQ(pageValue("document.getElementById('press').dataset.clicks"), Json("1"));
  auto doubled = call("browser.page.domClick", {{"nodeID", ids.at("Press")}, {"clickCount", 2}});
  ASSERT_TRUE(doubled) << failureText(doubled.error());
  EXPECT_EQ(*doubled->find("operation"), Json("domDoubleClick"));
  EXPECT_EQ(pageValue("document.getElementById('press').dataset.clicks"), Json("3"));

  // The list inside the frame scrolls under the wheel by the delta; the page itself stays where it was.
  auto scrolled = call("browser.page.domScroll", {{"nodeID", ids.at("one two three four five")},
                                                  {"scrollX", 0}, {"scrollY", 90}});
  ASSERT_TRUE(scrolled) << failureText(scrolled.error());
  EXPECT_EQ(*scrolled->find("operation"), Json("domScroll"));
  EXPECT_EQ(*scrolled->find("pageMayHaveScrolled"), Json(true));
  const auto listTop = firstWithin(kWaitLimit, [&]() -> std::optional<Json> {
    auto top = pageValue("document.getElementById('same').contentDocument.getElementById('list').scrollTop");
    return top == Json(0) ? std::nullopt : std::optional(top);
  });
  ASSERT_TRUE(listTop) << "the list did not scroll";
  EXPECT_EQ(*listTop, Json(90));
  EXPECT_EQ(pageValue("window.scrollY"), Json(0));
}

TEST_F(LiveRoadDOMReferences, AnIdOfAnotherSessionOrAReplacedDocumentReachesNoElement) {
  const auto ids = captureNodeIDs();
  ASSERT_TRUE(ids.contains("Press"));
  // Another thread's program was never handed these ids.
  BrowserProgramInvocationContext stranger(
      "6c1b3a0e-2f44-4d8b-9a51-0e7d2c9b4f11",
      BrowserProgramToolCallContext::make({"thread-2", "turn-1", "call-1", 1, "thread-2", "thread-2"}).value());
  const BrowserProgramJSONValue value(JsonObject{
      {"target", pageTarget().jsonValue()}, {"nodeID", ids.at("Press")}, {"clickCount", 1}});
  auto foreign = calls_.execute(BrowserOwnedCall{"browser.page.domClick", value, &stranger, nullptr, nullptr, nullptr,
                                                 nullptr, *connections_});
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(),
            BrowserProgramFailure::stalePageReference("DOM node " + ids.at("Press") + " is stale or missing"));

  // The tab reloaded: the id still resolves in the store, and the page refuses it before any input.
  EXPECT_EQ(pageValue("window.before = true; setTimeout(() => location.reload(), 0), true"), Json(true));
  ASSERT_TRUE(firstWithin(kWaitLimit, [&]() -> std::optional<bool> {
    return pageValue("document.readyState === 'complete' && !window.before") == Json(true) ? std::optional(true)
                                                                                        : std::nullopt;
  }));
  EXPECT_EQ(pageValue("window.mouseEvents = 0; for (const kind of ['mousemove', 'mousedown', 'wheel']) "
                      "addEventListener(kind, () => window.mouseEvents++, true); true"),
            Json(true));
  auto replaced = call("browser.page.domClick", {{"nodeID", ids.at("Press")}, {"clickCount", 1}});
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().kind(), BrowserProgramFailure::Case::documentChanged) << failureText(replaced.error());
  EXPECT_EQ(pageValue("window.mouseEvents"), Json(0));
  EXPECT_EQ(pageValue("document.getElementById('press').dataset.clicks ?? 'none'"), Json("none"));
}

}  // namespace
}  // namespace browser_provider
