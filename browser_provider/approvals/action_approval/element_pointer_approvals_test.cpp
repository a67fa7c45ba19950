#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {
namespace {

using Request = BrowserProgramActionApprovalRequest;
using namespace approval_testing;

BrowserPageActionElementBinding buttonBinding(std::string name = "Place order") {
  return {.snapshotID = "snapshot-1",
          .elementReference = "e12",
          .target = testTarget(),
          .mainFrame = testDocument(),
          .accessibilityNodeID = "ax-40",
          .backendDOMNodeID = 40,
          .role = "button",
          .name = std::move(name),
          .resolutionKind = BrowserPageActionElementResolutionKind::snapshotReference,
          .frameScope = std::nullopt};
}

foundation::Json clickArguments() { return targetArguments({{"snapshotId", "snapshot-1"}, {"elementRef", "e12"}}); }

TEST(ElementClickApproval, SaysWhichClickOnWhichElement) {
  struct Case {
    const char* method;
    const char* click;
  };
  const Case cases[] = {
      {"browser.page.click", "one left click"},
      {"browser.locator.click", "one left click"},
      {"browser.locator.dblclick", "one left double-click"},
  };
  for (const auto& c : cases) {
    const auto request = *Request::makeElementClick(buttonBinding("Place\torder"), c.method, clickArguments(), "call-1");
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.message, std::string("Corvane Talvo will perform ") + c.click +
                                   " on the page element below and may scroll it into view first.\n\n"
                                   "Current URL: https://example.test/two\n"
                                   "Element role (untrusted page content): button\n"
                                   "Element name (untrusted page content): Place order");
    EXPECT_EQ(request.presentation, json(R"({"current_url": "https://example.test/two", "element_role": "button",
                                             "element_name": "Place order"})"));
    ASSERT_NE(request.clickElementBinding(), nullptr);
    EXPECT_EQ(*request.clickElementBinding(), buttonBinding("Place\torder"));
    EXPECT_EQ(request.target, testTarget());
  }
}

TEST(ElementClickApproval, DigestCoversTheElementAndTheCall) {
  // {"arguments":{"elementRef":"e12","snapshotId":"snapshot-1","target":{"browserInstanceId":"browser-1",
  //  "connectionId":"connection-1","tabId":7}},"element":{"accessibilityNodeId":"ax-40","backendDOMNodeId":40,
  //  "elementRef":"e12","mainFrame":{"frameId":"frame-1","loaderId":"loader-1","url":"https://example.test/two"},
  //  "name":"Place order","role":"button","snapshotId":"snapshot-1"},"method":"browser.page.click",
  //  "programSubcallId":"call-1"}
  const auto approved = *Request::makeElementClick(buttonBinding(), "browser.page.click", clickArguments(), "call-1");
  EXPECT_EQ(approved.operationDigest, "9e2cabf9f5452cdf5d50c31b2dbdf752cf197bab0abdd23d12ef2ae26e9b0831");
  auto renamed = buttonBinding("Cancel order");
  EXPECT_NE(Request::makeElementClick(renamed, "browser.page.click", clickArguments(), "call-1")->operationDigest,
            approved.operationDigest);
  EXPECT_NE(Request::makeElementClick(buttonBinding(), "browser.page.click", clickArguments(), "call-2")->operationDigest,
            approved.operationDigest);
}

TEST(ElementClickApproval, LongNamesAreCutInBothTexts) {
  const std::string name(300, 'n');
  const auto request = *Request::makeElementClick(buttonBinding(name), "browser.page.click", clickArguments(), "call-1");
  EXPECT_TRUE(request.message.ends_with("Element name (untrusted page content): " + std::string(256, 'n')));
  EXPECT_EQ(*request.presentation.findString("element_name"), std::string(255, 'n') + "\u2026");
}

}  // namespace
}  // namespace browser_provider
