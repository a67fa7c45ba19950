// Inspections of a real tab with some DevTools answers replaced by a script: a document that changes
// between the two frame-tree reads, a duplicate node id, a failing accessibility read, and a result over
// the budget only once its real identifiers are in, which keeps the tab's previous revision.
#include <gtest/gtest.h>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_inspect/capture/corvane_zurirevi_page_inspector.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Answer = testing::ScriptedPageCommands::Answer;
using Command = testing::ScriptedPageCommand;

// A DOM snapshot of one main-frame document with one button, `title` its title.
BrowserProgramJSONValue buttonSnapshot(const std::string& frameID, const std::string& url, const std::string& title) {
  return JsonObject{
      {"strings", JsonArray{frameID, url, title, "BUTTON"}},
      {"documents",
       JsonArray{JsonObject{{"frameId", 0},
                            {"documentURL", 1},
                            {"title", 2},
                            {"nodes", JsonObject{{"backendNodeId", JsonArray{5}}, {"nodeName", JsonArray{3}}}},
                            {"layout", JsonObject{{"nodeIndex", JsonArray{0}},
                                                  {"bounds", JsonArray{JsonArray{10, 20, 80, 30}}}}}}}},
  };
}

BrowserProgramJSONValue buttonTree(std::string_view duplicateName = "") {
  JsonArray nodes{testJSON(R"({"nodeId": "1", "ignored": false, "backendDOMNodeId": 5,
                               "role": {"type": "role", "value": "button"}, "name": {"value": "Go"}})")};
  if (!duplicateName.empty()) {
    auto duplicate = nodes[0];
    duplicate.ifObject()->insert_or_assign("name", JsonObject{{"value", std::string(duplicateName)}});
    nodes.push_back(duplicate);
  }
  return JsonObject{{"nodes", std::move(nodes)}};
}

class PageInspectHostile : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("page_inspect_small.html"); }
  std::string url() const { return pages_->url(stand_ins::kFixtureSiteA, "/pages/page_inspect_small.html"); }
  // A script answering both whole-page reads with one button; the title of the DOM snapshot from `title`.
  testing::ScriptedPageCommands oneButton(std::function<std::string()> title, std::string_view duplicate = "") {
    return scripted([this, title, duplicate = std::string(duplicate)](const Command& command) -> std::optional<Answer> {
      if (command.method == "Accessibility.getFullAXTree") {
        frameID_ = *command.parameters.findString("frameId");
        return buttonTree(duplicate);
      }
      if (command.method == "DOMSnapshot.captureSnapshot") return buttonSnapshot(frameID_, url(), title());
      return std::nullopt;
    });
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> inspect(PageSessionConnection& connection,
                                                                        bool disableDiffing = false) {
    return inspectPageCapture(connection, clock_, target(), disableDiffing, invocation_);
  }

  std::string frameID_;
  BrowserProgramInvocationContext invocation_{
      "5e5e5e5e-0000-4000-8000-000000hostile",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
};

TEST_F(PageInspectHostile, RefusesADocumentThatChangedBetweenTheFrameTreeReads) {
  int frameTreeReads = 0;
  auto script = scripted([&](const Command& command) -> std::optional<Answer> {
    if (command.method == "Accessibility.getFullAXTree") frameID_ = *command.parameters.findString("frameId");
    if (command.method != "Page.getFrameTree" || ++frameTreeReads != 2) return std::nullopt;
    return BrowserProgramJSONValue(JsonObject{
        {"frameTree", JsonObject{{"frame", JsonObject{{"id", frameID_},
                                                      {"loaderId", "other-loader"},
                                                      {"url", "https://site-a.test/elsewhere"}}}}}});
  });
  const auto result = inspect(script);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), "browserProgram.documentChanged");
  const auto& changed = result.error().payloadAs<DocumentChangedPayload>();
  EXPECT_EQ(changed.stage, BrowserDocumentIdentityCheckStage::captureBoundary);
  EXPECT_EQ(changed.changedFields,
            (std::vector{BrowserDocumentIdentityField::loaderID, BrowserDocumentIdentityField::url}));
  EXPECT_EQ(script.methods(), (std::vector<std::string>{"Page.getFrameTree", "Accessibility.getFullAXTree",
                                                        "DOMSnapshot.captureSnapshot", "Page.getFrameTree"}));
  EXPECT_TRUE(invocation_.revisions().empty());
  EXPECT_TRUE(invocation_.snapshots().empty());
}

TEST_F(PageInspectHostile, RefusesTwoNodesUnderOneIdButDropsARepeatedNode) {
  auto conflicting = oneButton([] { return std::string("T"); }, "Other");
  const auto refused = inspect(conflicting);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().payloadAs<SnapshotInvalidPayload>().evidence, "conflicting-duplicate-node-identity");
  EXPECT_TRUE(invocation_.revisions().empty());

  auto repeated = oneButton([] { return std::string("T"); }, "Go");
  const auto kept = inspect(repeated);
  ASSERT_TRUE(kept) << kept.error().code();
  ASSERT_EQ(kept->find("elements")->ifArray()->size(), 1u);
  const auto& element = kept->find("elements")->ifArray()->front();
  EXPECT_EQ(*element.find("bounds"), testJSON(R"({"x": 10.0, "y": 20.0, "width": 80.0, "height": 30.0})"));
  EXPECT_EQ(*element.find("valueEligibility"),
            testJSON(R"({"role": "button", "tagName": "BUTTON", "settable": false})"));
}

TEST_F(PageInspectHostile, StopsAtAFailedAccessibilityRead) {
  auto script = scripted([](const Command& command) -> std::optional<Answer> {
    if (command.method != "Accessibility.getFullAXTree") return std::nullopt;
    return std::unexpected(BrowserProgramFailure::zurireviAPIError("-32000", "no tree"));
  });
  const auto result = inspect(script);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), "browserProgram.debuggerCommandFailed");
  EXPECT_EQ(std::ranges::count(script.methods(), "DOMSnapshot.captureSnapshot"), 0);
  EXPECT_TRUE(invocation_.revisions().empty());
}

TEST_F(PageInspectHostile, KeepsThePreviousRevisionWhenTheRealResultIsOverTheBudget) {
  std::string title;
  auto script = oneButton([&] { return title; });
  const auto first = inspect(script);
  ASSERT_TRUE(first) << first.error().code();
  const auto firstSnapshot = *first->findString("snapshotId");
  const auto reference = *first->find("elements")->ifArray()->front().findString("elementRef");
  // The first result is measured as it is sent; a title that brings it to the budget exactly still fits
  // the measurement with placeholders, but a base snapshot id then takes the real result over it.
  title.assign(917'504 - encodedData(*first)->size(), 't');
  const auto refused = inspect(script, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "browserProgram.resourceLimit");
  EXPECT_EQ(refused.error().payloadAs<ResourceLimitPayload>().resource,
            BrowserProgramResource::pageInspectTransportBytes);
  EXPECT_EQ(invocation_.revisions().at(target()).snapshotID, firstSnapshot);
  EXPECT_TRUE(invocation_.resolveElementReference(firstSnapshot, reference, target()));

  // The next inspection is compared with the capture the program holds.
  title.clear();
  const auto again = inspect(script, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->find("revision")->find("baseSnapshotId"), Json(firstSnapshot));
}

}  // namespace
}  // namespace browser_provider
