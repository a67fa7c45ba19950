#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_text_input_binding.hpp"

namespace browser_provider {
namespace {

using Request = BrowserProgramActionApprovalRequest;
using namespace approval_testing;

const std::string kPressOpening =
    "Corvane Talvo will press one keyboard key in the selected Chrome tab. It may bring the tab to the front and "
    "focus the inspected element before sending the key.\n\nCurrent URL: https://example.test/two\n";

BrowserPagePressBinding pressOnElement() {
  return {.target = testTarget(),
          .pressTarget = testElement("textbox", "Email"),
          .key = BrowserPagePressKey::tab,
          .modifiers = {BrowserPagePressModifier::shift}};
}

TEST(KeyPressApproval, ShowsKeyModifiersAndTarget) {
  struct Case {
    const char* name;
    BrowserPagePressBinding press;
    std::string messageAfterOpening;
    const char* presentation;
  };
  const Case cases[] = {
      {"Enter on the focus",
       {.target = testTarget(),
        .pressTarget = BrowserPagePressCurrentFocusBinding{testDocument()},
        .key = BrowserPagePressKey::enter,
        .modifiers = {}},
       "Key: Enter\nModifiers: none\nPress target: current focused page element\n",
       R"({"current_url": "https://example.test/two", "key": "Enter", "modifiers": [], "target_kind": "current_focus"})"},
      {"Shift+Tab on an element", pressOnElement(),
       "Key: Tab\nModifiers: Shift\nPress target: inspected element\nElement role (untrusted page content): textbox\n"
       "Element name (untrusted page content): Email\n",
       R"({"current_url": "https://example.test/two", "key": "Tab", "modifiers": ["Shift"], "target_kind": "element",
           "element_role": "textbox", "element_name": "Email"})"},
  };
  for (const auto& c : cases) {
    const auto request = *Request::makePress(c.press, "browser.page.press", targetArguments(), "call-1", false);
    EXPECT_EQ(request.message, kPressOpening + c.messageAfterOpening) << c.name;
    EXPECT_EQ(request.presentation, json(c.presentation)) << c.name;
    EXPECT_EQ(Request::pressMessage(c.press), request.message) << c.name;
    ASSERT_NE(request.pressBinding(), nullptr) << c.name;
    EXPECT_EQ(*request.pressBinding(), c.press) << c.name;
  }
}

TEST(KeyPressApproval, DigestCoversTheBindingAndTheDispatchersConfirmationFlag) {
  // {"arguments":{"key":"Tab","modifiers":["Shift"],"pressTarget":{"elementRef":"e12","kind":"element",
  //  "snapshotId":"snapshot-1"},"target":T},"method":"browser.page.press","press":{"key":"Tab","modifiers":["Shift"],
  //  "pressTarget":{"element":E,"kind":"element"},"sourceDocument":D,"target":T},"programSubcallId":"call-1"}
  // with E the element {"accessibilityNodeId":"ax-40","backendDOMNodeId":40,"elementRef":"e12","mainFrame":D,
  // "name":"Email","role":"textbox","snapshotId":"snapshot-1"}.
  const auto arguments = targetArguments({{"key", "Tab"},
                                          {"modifiers", json(R"(["Shift"])")},
                                          {"pressTarget", json(R"({"kind": "element", "snapshotId": "snapshot-1",
                                                                   "elementRef": "e12"})")}});
  const auto press = *Request::makePress(pressOnElement(), "browser.page.press", arguments, "call-1", false);
  EXPECT_EQ(press.operationDigest, "323a7a57cc8455737192686b5c1e783da1d0679d5ef3b1960281dbac400a6825");
  const auto confirming = *Request::makePress(pressOnElement(), "browser.page.press", arguments, "call-1", true);
  EXPECT_EQ(confirming.operationDigest, press.operationDigest);
  EXPECT_NE(confirming, press);
}

BrowserPageTextInputBinding textInput(std::string text) {
  return {.target = testTarget(), .sourceDocument = testDocument(), .text = std::move(text)};
}

TEST(TextInputApproval, ShowsOnlyTheLengthOfTheText) {
  struct Case {
    std::string text;
    std::int64_t length;
  };
  const Case cases[] = {{"\U0001F600", 2}, {"", 0}, {"secret\nnext", 11}};
  for (const auto& c : cases) {
    const auto request = *Request::makeTypeText(textInput(c.text), targetArguments({{"text", c.text}}), "call-1");
    EXPECT_EQ(request.method, "browser.page.typeText");
    EXPECT_EQ(request.message,
              "Corvane Talvo will insert text at the current focus in the selected Chrome tab.\n\n"
              "Current URL: https://example.test/two\nText UTF-16 length: " + std::to_string(c.length));
    EXPECT_EQ(request.presentation, json(R"({"current_url": "https://example.test/two", "text_utf16_length": )" +
                                         std::to_string(c.length) + "}"));
    ASSERT_NE(request.textInputBinding(), nullptr);
    EXPECT_EQ(*request.textInputBinding(), textInput(c.text));
  }
}

TEST(TextInputApproval, TextsOfOneLengthAreStillTwoOperations) {
  // {"arguments":{"target":T,"text":"hi/😀"},"method":"browser.page.typeText","programSubcallId":"call-1",
  //  "textInput":{"sourceDocument":D,"target":T,"text":"hi/😀"}}, the emoji as its UTF-8 bytes.
  const auto first = *Request::makeTypeText(textInput("hi/\U0001F600"), targetArguments({{"text", "hi/\U0001F600"}}),
                                            "call-1");
  EXPECT_EQ(first.operationDigest, "f80c11e6f84eccd59bfe0da3a7dd1405a39c8a02f38809b4fbd3a475a1e39b84");
  const auto second = *Request::makeTypeText(textInput("ho/\U0001F600"), targetArguments({{"text", "hi/\U0001F600"}}),
                                             "call-1");
  EXPECT_EQ(first.message, second.message);
  EXPECT_EQ(first.presentation, second.presentation);
  EXPECT_NE(first.operationDigest, second.operationDigest);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace browser_provider
