#include "browser_provider/accessibility/text_actions/procedure/ax_frame_text_action.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "browser_provider/accessibility/text_actions/procedure/ax_failure_description.hpp"

namespace browser_provider {
namespace {

using FrameIdentity = BrowserAXCanonicalRevisionStore::FrameIdentity;

const BrowserPageTarget kTextTarget{"instance", "connection", 7};

// A node in the site-b frame "child" below the top frame "top".
FrameIdentity childFrameNode() {
  FrameIdentity captured;
  captured.node.frameID = "child";
  captured.node.targetID = "target-b";
  captured.node.backendDOMNodeID = 12;
  captured.node.accessibilityNodeID = "31";
  captured.node.role = BrowserProgramJSONValue("textbox");
  captured.node.name = BrowserProgramJSONValue("City");
  BrowserLocatorFrameScope::Entry top;
  top.frameID = "top";
  top.loaderID = "L1";
  BrowserLocatorFrameScope::Entry child;
  child.frameID = "child";
  child.loaderID = "L2";
  child.parentID = "top";
  child.targetID = "target-b";
  captured.frameScope.entries = {top, child};
  captured.mainFrame = {"top", "L1", "http://site-a.test/"};
  return captured;
}

TEST(AXFrameTextAction, BindsTheNodeOfAPathFromTheTopDocumentToItsOwnFrameAndTarget) {
  auto made = CorvaneZurireviAXFrameTextAction::make(childFrameNode(), kTextTarget, "ax-capture-1", "key");
  ASSERT_TRUE(made);
  const BrowserPageActionElementBinding& binding = made->binding;
  EXPECT_EQ(binding.snapshotID, "ax-capture-1");
  EXPECT_EQ(binding.elementReference, "key");
  EXPECT_EQ(binding.target, kTextTarget);
  EXPECT_EQ(binding.mainFrame.loaderID, "L1");
  EXPECT_EQ(binding.accessibilityNodeID, "31");
  EXPECT_EQ(binding.backendDOMNodeID, 12);
  EXPECT_EQ(binding.role, "textbox");
  EXPECT_EQ(binding.name, "City");
  EXPECT_FALSE(binding.frameScope);

  auto unnamed = childFrameNode();
  unnamed.node.name = BrowserProgramJSONValue(nullptr);
  EXPECT_EQ(CorvaneZurireviAXFrameTextAction::make(unnamed, kTextTarget, "t", "k")->binding.name, "");
}

TEST(AXFrameTextAction, RefusesAPathOrNodeAnActionCannotAddress) {
  const std::pair<const char*, std::function<void(FrameIdentity&)>> cases[] = {
      {"empty path", [](FrameIdentity& c) { c.frameScope.entries.clear(); }},
      {"path starts below the top", [](FrameIdentity& c) { c.frameScope.entries.front().parentID = "up"; }},
      {"path ends in another frame", [](FrameIdentity& c) { c.frameScope.entries.back().frameID = "other"; }},
      {"path ends in another target", [](FrameIdentity& c) { c.frameScope.entries.back().targetID = "target-c"; }},
      {"node without target", [](FrameIdentity& c) { c.node.targetID.reset(); }},
      {"DOM node id 0", [](FrameIdentity& c) { c.node.backendDOMNodeID = 0; }},
      {"no DOM node id", [](FrameIdentity& c) { c.node.backendDOMNodeID.reset(); }},
      {"empty accessibility id", [](FrameIdentity& c) { c.node.accessibilityNodeID = ""; }},
      {"role not a string", [](FrameIdentity& c) { c.node.role = BrowserProgramJSONValue(3); }},
  };
  for (const auto& [name, change] : cases) {
    FrameIdentity captured = childFrameNode();
    change(captured);
    auto made = CorvaneZurireviAXFrameTextAction::make(captured, kTextTarget, "t", "k");
    ASSERT_FALSE(made) << name;
    EXPECT_EQ(made.error(), BrowserProgramFailure::stalePageReference("AX-frame-text-target-invalid")) << name;
  }
}

TEST(AXFailureDescription, NamesTheCaseAndItsDetails) {
  EXPECT_EQ(describeFailure(BrowserProgramFailure::pageSnapshotInvalid("browser.page.axSetValue", "a \"b\"")),
            R"(pageSnapshotInvalid(component: "browser.page.axSetValue", evidence: "a \"b\""))");
  EXPECT_EQ(describeFailure(BrowserProgramFailure::documentChanged()), "documentChanged");
  const auto cleanup = BrowserProgramFailure::withCleanupFailure(
      BrowserProgramFailure::stalePageReference("gone"), "debuggerDetach", BrowserProgramFailure::documentChanged());
  EXPECT_EQ(describeFailure(cleanup),
            R"(stalePageReference(cleanupFailures: [(details: (), reason: )"
            R"("browserProgram.documentChanged", stage: "debuggerDetach")], evidence: "gone"))");
}

}  // namespace
}  // namespace browser_provider
