#include <gtest/gtest.h>

#include <functional>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/element_binding/browser_page_located_element.hpp"

namespace browser_provider {
namespace {

BrowserLocatorFrameScope twoFrameScope() {
  return {{{"F1", "L1", {}, {}, {}, {}, {}, {}}, {"F2", "L2", "F1", 42, {}, {}, {}, "T1"}}};
}

BrowserPageActionElementBinding sampleElementBinding() {
  return {"snapshot-1", "element-1", {"instance", "connection", 7}, {"F1", "L1", "https://a.example/form"},
          "ax-5",       17,          "button",                      "Caf\u00e9",
          BrowserPageActionElementResolutionKind::snapshotReference, std::nullopt};
}

TEST(BrowserPageActionElementBinding, JSONHasSevenMembersWithoutFrameScopeAndEightWithOne) {
  const foundation::Json json = sampleElementBinding().jsonValue();
  const foundation::Json expected = foundation::JsonObject{
      {"snapshotId", "snapshot-1"},
      {"elementRef", "element-1"},
      {"mainFrame", foundation::JsonObject{{"frameId", "F1"}, {"loaderId", "L1"}, {"url", "https://a.example/form"}}},
      {"accessibilityNodeId", "ax-5"},
      {"backendDOMNodeId", 17},
      {"role", "button"},
      {"name", "Caf\u00e9"},
  };
  EXPECT_EQ(json, expected);
  ASSERT_NE(json.find("backendDOMNodeId")->ifInteger(), nullptr);

  BrowserPageActionElementBinding located = sampleElementBinding();
  located.frameScope = twoFrameScope();
  const foundation::Json withScope = located.jsonValue();
  EXPECT_EQ(withScope.ifObject()->size(), 8u);
  EXPECT_EQ(*withScope.find("frameScope"), twoFrameScope().jsonValue());
}

TEST(BrowserPageActionElementBinding, EqualityCoversEveryField) {
  using Change = std::function<void(BrowserPageActionElementBinding&)>;
  struct Case {
    const char* change;
    Change apply;
    bool equal;
  };
  const Case cases[] = {
      {"nothing", [](auto&) {}, true},
      {"name in decomposed form", [](auto& b) { b.name = "Cafe\u0301"; }, true},
      {"snapshot id", [](auto& b) { b.snapshotID = "snapshot-2"; }, false},
      {"element reference", [](auto& b) { b.elementReference = "element-2"; }, false},
      {"browser instance", [](auto& b) { b.target.browserInstanceID = "other"; }, false},
      {"connection", [](auto& b) { b.target.connectionID = "other"; }, false},
      {"tab", [](auto& b) { b.target.tabID = 8; }, false},
      {"main-frame id", [](auto& b) { b.mainFrame.frameID = "F9"; }, false},
      {"main-frame loader", [](auto& b) { b.mainFrame.loaderID = "L2"; }, false},
      {"document URL", [](auto& b) { b.mainFrame.url = "https://a.example/other"; }, false},
      {"accessibility node", [](auto& b) { b.accessibilityNodeID = "ax-6"; }, false},
      {"DOM node", [](auto& b) { b.backendDOMNodeID = 18; }, false},
      {"role", [](auto& b) { b.role = "link"; }, false},
      {"name case", [](auto& b) { b.name = "CAF\u00c9"; }, false},
      {"resolution kind", [](auto& b) { b.resolutionKind = BrowserPageActionElementResolutionKind::locator; }, false},
      {"frame scope present", [](auto& b) { b.frameScope = twoFrameScope(); }, false},
      {"empty frame scope present", [](auto& b) { b.frameScope = BrowserLocatorFrameScope{}; }, false},
  };
  for (const Case& test : cases) {
    BrowserPageActionElementBinding changed = sampleElementBinding();
    test.apply(changed);
    EXPECT_EQ(isEqual(sampleElementBinding(), changed), test.equal) << test.change;
    EXPECT_EQ(isEqual(changed, sampleElementBinding()), test.equal) << test.change;
  }
}

TEST(BrowserPageLocatedElement, EqualityComparesFrameScopesByPresenceAndEntries) {
  const BrowserPageLocatedElement top{{"instance", "connection", 7}, {"F1", "L1", "u"}, "ax-5", 17, "textbox", "Name",
                                      std::nullopt};
  BrowserPageLocatedElement inFrame = top;
  inFrame.frameScope = twoFrameScope();
  BrowserPageLocatedElement otherOwner = inFrame;
  otherOwner.frameScope->entries[1].ownerBackendNodeID = 43;
  BrowserPageLocatedElement refreshedSession = inFrame;
  refreshedSession.frameScope->entries[1].sessionID = "S2";
  EXPECT_TRUE(isEqual(top, top));
  EXPECT_FALSE(isEqual(top, inFrame));
  EXPECT_FALSE(isEqual(inFrame, otherOwner));
  EXPECT_TRUE(isEqual(inFrame, refreshedSession));
}

}  // namespace
}  // namespace browser_provider
