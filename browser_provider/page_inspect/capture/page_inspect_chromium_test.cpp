// Inspections of real pages in chromium: a first capture is full, a repeated one unchanged, or a
// difference after an edit, full again after a navigation; names, values, boxes and tags of elements made
// of more than one node (labels elsewhere, shadow roots, a frame's own document) and hidden ones left out;
// the sibling limit and the transport budget on pages that reach them.
#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_inspect/capture/corvane_zurirevi_page_inspector.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

bool checkAXValueEligibilityOf(const Json& element) {
  return checkAXValueEligibility(BrowserProgramJSONValue(*element.find("valueEligibility"))).has_value();
}

class PageInspectChromium : public testing::LocatorFramePageBed {
 protected:
  BrowserProgramJSONValue inspect(bool disableDiffing = false) {
    auto result = inspectPageCapture(*chromium_, clock_, target(), disableDiffing, invocation_);
    EXPECT_TRUE(result) << (result ? "" : result.error().code());
    return result.value_or(BrowserProgramJSONValue());
  }
  static std::string revisionMember(const Json& result, std::string_view member) {
    const auto* value = result.find("revision")->find(member);
    return value->ifString() != nullptr ? *value->ifString() : encodedData(*value).value_or("");
  }
  static const JsonArray& elements(const Json& result) { return *result.find("elements")->ifArray(); }
  static std::size_t encodedBytes(const Json& result) { return encodedData(result).value_or("").size(); }
  // Navigates the tab and waits until the new document has loaded.
  void navigate(const std::string& page) {
    const std::string url = pages_->url(stand_ins::kFixtureSiteA, "/pages/" + page);
    run([&](CorvaneZurireviDebuggerPageSession& s) {
      return s.sendCommand("Page.navigate", JsonObject{{"url", url}});
    });
    for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
         std::chrono::steady_clock::now() < giveUp;) {
      auto state = run([&](CorvaneZurireviDebuggerPageSession& s) {
        return s.sendCommand("Runtime.evaluate",
                             JsonObject{{"expression", "location.href + ' ' + document.readyState"},
                                        {"returnByValue", true}});
      });
      const auto* value = state ? state->find("result")->find("value") : nullptr;
      if (value != nullptr && value->ifString() != nullptr && *value->ifString() == url + " complete") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "the tab did not load " << url;
  }

  BrowserProgramInvocationContext invocation_{
      "5e5e5e5e-0000-4000-8000-00000inspect",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
};

TEST_F(PageInspectChromium, ProjectsFullThenDiffAfterAnEditThenFullAfterNavigation) {
  openPage("page_inspect_editable.html");
  const auto first = inspect();
  EXPECT_EQ(*first.findString("status"), "succeeded");
  EXPECT_EQ(revisionMember(first, "projection"), "full");
  EXPECT_EQ(revisionMember(first, "fullReason"), "initialCapture");
  EXPECT_TRUE(first.findString("snapshotId")->starts_with("snapshot-"));
  EXPECT_EQ(*first.find("document")->findString("title"), "Inspect editable");
  EXPECT_EQ(*first.find("target"), target().jsonValue());
  std::optional<std::string> renamedRef;
  std::optional<std::string> removedRef;
  for (const auto& element : elements(first)) {
    EXPECT_TRUE(element.findString("elementRef")->starts_with("element-"));
    if (*element.findString("role") != "button") continue;
    if (*element.findString("name") == "Button number 10") renamedRef = *element.findString("elementRef");
    if (*element.findString("name") == "Button number 20") {
      removedRef = *element.findString("elementRef");
      EXPECT_EQ(BrowserProgramJSONValue(*element.find("states")), testJSON(R"(["focusable", "invalid:false"])"));
      EXPECT_NE(element.find("bounds")->find("width"), nullptr);
      EXPECT_EQ(*element.find("valueEligibility")->findString("tagName"), "BUTTON");
    }
  }
  ASSERT_TRUE(renamedRef && removedRef);

  const auto unchanged = inspect();
  EXPECT_EQ(revisionMember(unchanged, "projection"), "unchanged");
  EXPECT_EQ(revisionMember(unchanged, "baseSnapshotId"), *first.findString("snapshotId"));
  EXPECT_TRUE(elements(unchanged).empty());
  EXPECT_EQ(revisionMember(unchanged, "returnedElementCount"), "0");

  evaluateInPage("editOnce(), true");
  const auto diff = inspect();
  EXPECT_EQ(revisionMember(diff, "projection"), "diff") << revisionMember(diff, "fullReason");
  EXPECT_EQ(revisionMember(diff, "baseSnapshotId"), *unchanged.findString("snapshotId"));
  // The renamed button's accessibility node stays, under its old reference; its text child is new.
  bool renamedChanged = false;
  for (const auto& element : elements(diff)) {
    if (*element.findString("elementRef") == *renamedRef && *element.findString("role") == "button") {
      EXPECT_EQ(*element.findString("changeKind"), "changed");
      EXPECT_EQ(*element.findString("name"), "Renamed button");
      renamedChanged = true;
    }
  }
  EXPECT_TRUE(renamedChanged) << encodedData(diff).value_or("");
  const auto& removed = *diff.find("removedElementRefs")->ifArray();
  EXPECT_NE(std::ranges::find(removed, Json(*removedRef)), removed.end());
  const auto oldSnapshot = *diff.findString("snapshotId");
  // A refused reference of the replaced capture: each capture replaces the tab's snapshot.
  EXPECT_FALSE(invocation_.resolveElementReference(*first.findString("snapshotId"), *renamedRef, target()));
  EXPECT_TRUE(invocation_.resolveElementReference(oldSnapshot, *renamedRef, target()));

  const auto disabled = inspect(true);
  EXPECT_EQ(revisionMember(disabled, "fullReason"), "diffDisabled");

  navigate("page_inspect_small.html");
  const auto navigated = inspect();
  EXPECT_EQ(revisionMember(navigated, "projection"), "full");
  EXPECT_EQ(revisionMember(navigated, "fullReason"), "documentChanged");
  const auto stale = invocation_.resolveElementReference(*disabled.findString("snapshotId"), *renamedRef, target());
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().code(), "browserProgram.snapshotNotFound");
}

TEST_F(PageInspectChromium, RepeatsASmallPageInFullAsNoDifferenceSavesEnough) {
  openPage("page_inspect_small.html");
  const auto first = inspect();
  const auto second = inspect();
  EXPECT_EQ(revisionMember(second, "projection"), "full");
  EXPECT_EQ(revisionMember(second, "fullReason"), "differenceNotEfficient");
  EXPECT_EQ(elements(second).size(), elements(first).size());
  // The same elements keep their references; value eligibility follows the control's kind.
  for (std::size_t i = 0; i < elements(first).size(); ++i) {
    EXPECT_EQ(*elements(first)[i].find("elementRef"), *elements(second)[i].find("elementRef"));
  }
  std::map<std::string, Json> byName;
  for (const auto& element : elements(first)) {
    if (*element.findString("role") != "StaticText" && *element.findString("role") != "InlineTextBox") {
      byName[*element.findString("name")] = element;
    }
  }
  ASSERT_TRUE(byName.contains("Name") && byName.contains("Agree") && byName.contains("Send"));
  EXPECT_EQ(*byName["Name"].find("valuePreview"), Json("Ada"));
  // The Chrome role numbers this browser reports for them: a textbox's maps to "textbox", a checkbox's to
  // none (its role text decides), a button's to "button".
  EXPECT_EQ(*byName["Name"].find("valueEligibility")->find("chromeRole"), Json(170));
  EXPECT_EQ(*byName["Agree"].find("valueEligibility")->find("chromeRole"), Json(14));
  EXPECT_EQ(*byName["Send"].find("valueEligibility")->find("chromeRole"), Json(9));
  EXPECT_TRUE(checkAXValueEligibilityOf(byName["Name"]));
  EXPECT_TRUE(checkAXValueEligibilityOf(byName["Agree"]));
  EXPECT_FALSE(checkAXValueEligibilityOf(byName["Send"]));
}

TEST_F(PageInspectChromium, NeverShowsTheValuesOfCredentialFields) {
  openPage("page_inspect_credentials.html");
  const auto result = inspect();
  const auto text = encodedData(result).value_or("");
  for (const char* secret : {"mira.secret", "428193", "hunter2", "5550142"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
  EXPECT_NE(text.find("Lyon"), std::string::npos);
  std::set<std::string> labels;
  for (const auto& element : elements(result)) {
    if (*element.findString("role") == "textbox") labels.insert(*element.findString("name"));
  }
  EXPECT_EQ(labels, (std::set<std::string>{"Email", "Code", "Password", "Phone", "City"}));
}

TEST_F(PageInspectChromium, TakesEachElementFromTheMainDocumentWithItsShadowRootsAndNothingHidden) {
  openPage("page_inspect_structures.html");
  const auto result = inspect();
  EXPECT_EQ(*result.findString("status"), "succeeded");
  EXPECT_EQ(*result.find("document")->findString("title"), "Inspect structures");
  std::map<std::string, Json> byName;
  for (const auto& element : elements(result)) {
    const auto& role = *element.findString("role");
    if (role != "StaticText" && role != "InlineTextBox") byName[role + " " + *element.findString("name")] = element;
  }
  struct Case {
    std::string element;
    std::string tagName;
    Json valuePreview;
  };
  const Case cases[] = {
      {"textbox Shipping address", "INPUT", Json("Rue 9")},     // named by two elements elsewhere
      {"textbox Inside", "INPUT", Json("Shadow value")},         // named inside its shadow root
      {"button Shadow button", "BUTTON", Json()},
      {"Iframe Inner frame", "IFRAME", Json()},
      {"button Outer button", "BUTTON", Json()},
  };
  for (const auto& test : cases) {
    ASSERT_TRUE(byName.contains(test.element)) << test.element << " in " << encodedData(result).value_or("");
    const auto& element = byName[test.element];
    EXPECT_EQ(*element.find("valueEligibility")->findString("tagName"), test.tagName) << test.element;
    EXPECT_EQ(*element.find("valuePreview"), test.valuePreview) << test.element;
    const auto* width = element.find("bounds")->find("width");
    ASSERT_NE(width, nullptr) << test.element;
    EXPECT_GT(*width->ifNumber(), 0) << test.element;
  }
  // The boxes are the main document's: the button after the frame lies below the frame's top, not at the
  // inner document's origin.
  const auto top = [&](const std::string& name) { return *byName[name].find("bounds")->find("y")->ifNumber(); };
  EXPECT_GT(top("button Outer button"), top("Iframe Inner frame"));
  // Neither hidden elements nor the frame's own document, which has elements of its own.
  const auto text = encodedData(result).value_or("");
  for (const char* absent : {"Hidden button", "Undisplayed button", "Unexposed button", "Agree", "Send"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST_F(PageInspectChromium, ReportsTheSiblingLimitOnSixHundredChildren) {
  openPage("page_inspect_siblings.html");
  const auto result = inspect();
  EXPECT_EQ(*result.findString("status"), "partial");
  EXPECT_EQ(*result.find("decisionRequired"), Json(true));
  EXPECT_EQ(*result.find("truncation")->find("reasons"), testJSON(R"(["siblingElementLimit"])"));
  EXPECT_EQ(*result.find("uncertainty"), testJSON(R"(["pageInspectSiblingElementLimit"])"));
  const auto listItems = std::ranges::count_if(
      elements(result), [](const Json& element) { return *element.findString("role") == "listitem"; });
  EXPECT_EQ(listItems, 500);
}

TEST_F(PageInspectChromium, KeepsAnOversizedPageWithinTheTransportBudget) {
  openPage("page_inspect_oversized.html");
  const auto result = inspect();
  EXPECT_EQ(*result.findString("status"), "partial");
  EXPECT_EQ(*result.find("truncation")->find("reasons"), testJSON(R"(["transportByteLimit"])"));
  EXPECT_LE(encodedBytes(result), 917'504u);
  EXPECT_GT(encodedBytes(result), 800'000u);
  EXPECT_EQ(*result.find("truncation")->find("emittedElementCount"),
            *result.find("revision")->find("currentElementCount"));
}

}  // namespace
}  // namespace browser_provider
