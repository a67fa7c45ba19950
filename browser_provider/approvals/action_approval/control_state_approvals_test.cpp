#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"

namespace browser_provider {
namespace {

using Request = BrowserProgramActionApprovalRequest;
using namespace approval_testing;

BrowserPageFillBinding fillBinding(std::string value, std::optional<std::string> inputType = "email") {
  return {.element = testElement("textbox", "Email"),
          .control = {.kind = BrowserPageFillControlKind::input,
                      .nodeName = "INPUT",
                      .inputType = std::move(inputType),
                      .maximumLength = 64,
                      .sensitive = false},
          .value = std::move(value),
          .mode = BrowserPageFillMode::replace};
}

const std::string kFillLines =
    "the page field below. It may bring the selected Chrome tab to the front and focus the field. This does not "
    "submit the page.\n\nCurrent URL: https://example.test/two\nElement role (untrusted page content): textbox\n"
    "Element name (untrusted page content): Email\n";

TEST(FillApproval, ShowsTheValueEscapedOrRedactedAndItsLength) {
  auto password = fillBinding("hunter\t2", "password");
  password.control.sensitive = true;
  auto textarea = fillBinding("a\x1B" "b", std::nullopt);
  textarea.control.kind = BrowserPageFillControlKind::textarea;
  textarea.control.nodeName = "TEXTAREA";
  textarea.control.maximumLength.reset();
  auto appended = fillBinding("\U0001F600");
  appended.mode = BrowserPageFillMode::append;
  struct Case {
    const char* name;
    BrowserPageFillBinding fill;
    std::string message;
    const char* presentation;
  };
  const Case cases[] = {
      {"tab in the value", fillBinding("a\tb"),
       "Corvane Talvo will replace the value of " + kFillLines +
           "Control kind: input\nInput type: email\nValue: a b\nValue UTF-16 length: 3",
       R"({"current_url": "https://example.test/two", "element_role": "textbox", "element_name": "Email",
           "control_kind": "input", "input_type": "email", "sensitive": false, "input_mode": "replace",
           "value_preview": "a\\tb", "value_preview_truncated": false, "value_utf16_length": 3})"},
      {"password", password,
       "Corvane Talvo will replace the value of " + kFillLines +
           "Control kind: input\nInput type: password\nValue: [redacted password value]\nValue UTF-16 length: 8",
       R"({"current_url": "https://example.test/two", "element_role": "textbox", "element_name": "Email",
           "control_kind": "input", "input_type": "password", "sensitive": true, "input_mode": "replace",
           "value_preview": "", "value_preview_truncated": false, "value_utf16_length": 8})"},
      {"no input type, an escape character", textarea,
       "Corvane Talvo will replace the value of " + kFillLines +
           "Control kind: textarea\nInput type: none\nValue: a b\nValue UTF-16 length: 3",
       R"({"current_url": "https://example.test/two", "element_role": "textbox", "element_name": "Email",
           "control_kind": "textarea", "input_type": "", "sensitive": false, "input_mode": "replace",
           "value_preview": "a\\u001Bb", "value_preview_truncated": false, "value_utf16_length": 3})"},
      {"appending", appended,
       "Corvane Talvo will type text without clearing " + kFillLines +
           "Control kind: input\nInput type: email\nValue: \U0001F600\nValue UTF-16 length: 2",
       R"({"current_url": "https://example.test/two", "element_role": "textbox", "element_name": "Email",
           "control_kind": "input", "input_type": "email", "sensitive": false, "input_mode": "append",
           "value_preview": "\ud83d\ude00", "value_preview_truncated": false, "value_utf16_length": 2})"},
  };
  for (const auto& c : cases) {
    const auto request = *Request::makeFill(c.fill, "browser.page.fill", targetArguments(), "call-1", false);
    EXPECT_EQ(request.message, c.message) << c.name;
    EXPECT_EQ(request.presentation, json(c.presentation)) << c.name;
    ASSERT_NE(request.fillBinding(), nullptr) << c.name;
    EXPECT_EQ(*request.fillBinding(), c.fill) << c.name;
  }
}

TEST(FillApproval, DigestHashesTheValueThatNoTextShows) {
  // {"arguments":{"elementRef":"e12","snapshotId":"snapshot-1","target":T,"value":"a/b"},"fill":{"control":
  //  {"inputType":"email","kind":"input","maximumLength":64,"nodeName":"INPUT","sensitive":false},"element":E,
  //  "mode":"replace","value":"a/b"},"method":"browser.page.fill","programSubcallId":"call-1"}
  // ("/" written as is).
  const auto arguments = targetArguments({{"snapshotId", "snapshot-1"}, {"elementRef", "e12"}, {"value", "a/b"}});
  EXPECT_EQ(Request::makeFill(fillBinding("a/b"), "browser.page.fill", arguments, "call-1", false)->operationDigest,
            "99a42302067930bb593e6bb4f125221c3dd3fd9ee9809911ad47ac252a4174bb");
  auto secret = fillBinding("one");
  secret.control.sensitive = true;
  auto other = secret;
  other.value = "two";
  const auto first = *Request::makeFill(secret, "browser.page.fill", targetArguments(), "call-1", false);
  const auto second = *Request::makeFill(other, "browser.page.fill", targetArguments(), "call-1", false);
  EXPECT_EQ(first.message, second.message);
  EXPECT_NE(first.operationDigest, second.operationDigest);
  EXPECT_NE(first, second);
}

BrowserPageSelectOptionState option(std::int64_t index, std::string value, std::string label, bool selected) {
  return {.index = index, .value = std::move(value), .label = std::move(label), .disabled = false, .selected = selected};
}

BrowserPageSelectBinding sizeSelection() {
  return {.element = testElement("combobox", "Size"),
          .control = {.multiple = true,
                      .required = false,
                      .visible = true,
                      .options = {option(0, "s", "Small", true), option(1, "m", "Medium", false),
                                  option(2, "l", "", true)}},
          .requestedOptions = {BrowserPageSelectOptionByValue{"m"}, BrowserPageSelectOptionByIndex{2}},
          .resolvedOptions = {option(1, "m", "Medium", false), option(2, "l", "", true)}};
}

const std::string kSelectOpening =
    "Corvane Talvo will replace the selection in the page control below. It may bring the selected Chrome tab to "
    "the front and dispatch one input event followed by one change event without submitting the page.\n\n"
    "Current URL: https://example.test/two\nElement role (untrusted page content): combobox\n"
    "Element name (untrusted page content): Size\nMultiple select: true\n";

TEST(SelectApproval, ListsCurrentRequestedAndResolvedOptions) {
  auto nothingSelected = sizeSelection();
  for (auto& state : nothingSelected.control.options) state.selected = false;
  auto five = sizeSelection();
  five.resolvedOptions.clear();
  for (int index = 0; index < 5; ++index) {
    five.resolvedOptions.push_back(option(index, "v" + std::to_string(index), "Label\t" + std::to_string(index), false));
  }
  struct Case {
    const char* name;
    BrowserPageSelectBinding select;
    std::string messageAfterOpening;
    const char* presentation;
  };
  const Case cases[] = {
      {"labels, and a value where the label is empty", sizeSelection(),
       "Current options (untrusted page content): index=0, label=Small, value=s; index=2, label=, value=l\n"
       "Requested descriptors: value=m; index=2\n"
       "Resolved options (untrusted page content): index=1, label=Medium, value=m; index=2, label=, value=l",
       R"({"current_url": "https://example.test/two", "element_role": "combobox", "element_name": "Size",
           "multiple": true, "current_options_preview": ["Small", "l"], "current_option_count": 2,
           "resolved_options_preview": ["Medium", "l"], "resolved_option_count": 2})"},
      {"nothing selected", nothingSelected,
       "Current options (untrusted page content): none\nRequested descriptors: value=m; index=2\n"
       "Resolved options (untrusted page content): index=1, label=Medium, value=m; index=2, label=, value=l",
       R"({"current_url": "https://example.test/two", "element_role": "combobox", "element_name": "Size",
           "multiple": true, "current_options_preview": [], "current_option_count": 0,
           "resolved_options_preview": ["Medium", "l"], "resolved_option_count": 2})"},
      {"five resolved", five,
       "Current options (untrusted page content): index=0, label=Small, value=s; index=2, label=, value=l\n"
       "Requested descriptors: value=m; index=2\n"
       "Resolved options (untrusted page content): index=0, label=Label 0, value=v0; index=1, label=Label 1, value=v1; "
       "index=2, label=Label 2, value=v2; index=3, label=Label 3, value=v3; index=4, label=Label 4, value=v4",
       R"({"current_url": "https://example.test/two", "element_role": "combobox", "element_name": "Size",
           "multiple": true, "current_options_preview": ["Small", "l"], "current_option_count": 2,
           "resolved_options_preview": ["Label 0", "Label 1", "Label 2"], "resolved_option_count": 5})"},
  };
  for (const auto& c : cases) {
    const auto request = *Request::makeSelect(c.select, "browser.page.select", targetArguments(), "call-1", false);
    EXPECT_EQ(request.message, kSelectOpening + c.messageAfterOpening) << c.name;
    EXPECT_EQ(request.presentation, json(c.presentation)) << c.name;
    ASSERT_NE(request.selectBinding(), nullptr) << c.name;
    EXPECT_EQ(*request.selectBinding(), c.select) << c.name;
  }
}

TEST(SelectApproval, AListLineStaysWithin256Characters) {
  auto many = sizeSelection();
  many.requestedOptions.assign(64, BrowserPageSelectOptionByValue{std::string(40, 'v')});
  const auto message = Request::selectMessage(many);
  const auto start = message.find("Requested descriptors: ") + std::string_view("Requested descriptors: ").size();
  EXPECT_EQ(message.find('\n', start) - start, 256u);
}

BrowserPageSetCheckedBinding subscribeCheck() {
  return {.frameScope = std::nullopt,
          .target = testTarget(),
          .locator = json(R"({"role": "checkbox", "name": "Subscribe", "kind": "role"})"),
          .mainFrame = testDocument(),
          .matchedRole = "checkbox",
          .matchedName = "Subscribe",
          .control = {.kind = BrowserPageCheckedControlKind::nativeCheckbox,
                      .checked = false,
                      .rawChecked = "false",
                      .nativeIndeterminate = false,
                      .disabled = false,
                      .visible = true},
          .checked = true,
          .force = false,
          .timeoutMilliseconds = 3000};
}

TEST(SetCheckedApproval, ShowsLocatorControlAndRequestedState) {
  const auto request = *Request::makeSetChecked(subscribeCheck(), targetArguments(), "call-1");
  EXPECT_EQ(request.method, "browser.locator.setChecked");
  EXPECT_EQ(request.message,
            "Corvane Talvo will change the checked state of the page control below. When a change is needed, it may "
            "bring the selected Chrome tab to the front and send one left click.\n\n"
            "Current URL: https://example.test/two\n"
            "Locator: {\"kind\":\"role\",\"name\":\"Subscribe\",\"role\":\"checkbox\"}\n"
            "Element role (untrusted page content): checkbox\nElement name (untrusted page content): Subscribe\n"
            "Control kind: nativeCheckbox\nCurrent checked: false\nRequested checked: true\nForce: false\n"
            "Timeout milliseconds: 3000");
  EXPECT_EQ(request.presentation, json(R"({"current_url": "https://example.test/two", "element_role": "checkbox",
                                           "element_name": "Subscribe", "current_checked": false,
                                           "requested_checked": true})"));
  ASSERT_NE(request.setCheckedBinding(), nullptr);
  EXPECT_EQ(*request.setCheckedBinding(), subscribeCheck());
  EXPECT_FALSE(request.requiresConfirmation);
}

TEST(SetCheckedApproval, ALocatorJSONCannotWriteShowsAsTheWordLocator) {
  auto unwritable = subscribeCheck();
  unwritable.locator = foundation::JsonObject{{"nth", std::numeric_limits<double>::quiet_NaN()}};
  EXPECT_NE(Request::setCheckedMessage(unwritable).find("\nLocator: locator\n"), std::string::npos);
}

TEST(ControlStateApprovals, GoldenDigests) {
  // {"arguments":{"elementRef":"e12","options":[{"kind":"value","value":"m"},{"index":2,"kind":"index"}],
  //  "snapshotId":"snapshot-1","target":T},"method":"browser.page.select","programSubcallId":"call-1","select":
  //  {"control":{"multiple":true,"nodeName":"select","options":[O0,O1,O2],"required":false,"visible":true},
  //  "element":E,"requestedOptions":[{"kind":"value","value":"m"},{"index":2,"kind":"index"}],"resolvedOptions":[O1,O2]}}
  // with the options {"disabled":false,"index":0,"label":"Small","selected":true,"value":"s"} and alike, and
  //  {"arguments":{"checked":true,"locator":L,"target":T},"method":"browser.locator.setChecked",
  //  "programSubcallId":"call-1","setChecked":{"checked":true,"control":{"checked":false,"disabled":false,
  //  "kind":"nativeCheckbox","nativeIndeterminate":false,"rawChecked":"false","visible":true},"force":false,
  //  "frameScope":null,"locator":L,"mainFrame":D,"matchedName":"Subscribe","matchedRole":"checkbox","target":T,
  //  "timeoutMilliseconds":3000}} with L {"kind":"role","name":"Subscribe","role":"checkbox"}.
  const auto selectArguments = targetArguments({{"snapshotId", "snapshot-1"},
                                                {"elementRef", "e12"},
                                                {"options", json(R"([{"kind": "value", "value": "m"},
                                                                     {"kind": "index", "index": 2}])")}});
  EXPECT_EQ(Request::makeSelect(sizeSelection(), "browser.page.select", selectArguments, "call-1", false)
                ->operationDigest,
            "17f6ff462c0951bed2dfe0ca451d45f28499653ea38e87c1643944c9d65d459d");
  const auto checkArguments =
      targetArguments({{"checked", true}, {"locator", json(R"({"kind": "role", "role": "checkbox", "name": "Subscribe"})")}});
  EXPECT_EQ(Request::makeSetChecked(subscribeCheck(), checkArguments, "call-1")->operationDigest,
            "eac45b9595e40e410a81fa5212ed836f4cb023948ec29bb92e4c938c6bfc4438");
}

}  // namespace
}  // namespace browser_provider
