// "browser.page.press" refused before anything reaches the browser: arguments that are not exactly one of
// the fourteen keys with an allowed target and modifier list, and approved calls whose approval is missing,
// is another call's, or does not describe the call.
#include "browser_provider/page_actions/key_press/press_arguments.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_actions/key_press/key_press_page_actions.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

constexpr std::string_view kPressTarget =
    R"("target": {"browserInstanceId": "instance", "connectionId": "connection", "tabId": 3})";

std::string pressArguments(std::string_view members) {
  return "{" + std::string(kPressTarget) + std::string(members) + "}";
}

std::string refusal(const std::expected<BrowserPagePressRequest, Failure>& decoded) {
  if (decoded) return "<decoded>";
  return decoded.error().kind() == Failure::Case::workerProtocolViolation ? decoded.error().payloadAs<std::string>()
                                                                           : decoded.error().code();
}

TEST(PagePressArguments, DecodesTheKeysTargetsAndModifiersItAllows) {
  const auto focus = decodePressArguments(
      testJSON(pressArguments(R"(, "pressTarget": {"kind": "currentFocus"}, "key": "PageDown")")));
  ASSERT_TRUE(focus) << refusal(focus);
  EXPECT_EQ(*focus, (BrowserPagePressRequest{{"instance", "connection", 3}, BrowserPagePressCurrentFocusRequest{},
                                             BrowserPagePressKey::pageDown, {}}));
  const auto element = decodePressArguments(testJSON(pressArguments(
      R"(, "pressTarget": {"kind": "element", "snapshotId": "snapshot-1", "elementRef": "e7"}, "key": "Space",)"
      R"( "modifiers": ["Shift"])")));
  ASSERT_TRUE(element) << refusal(element);
  EXPECT_EQ(element->pressTarget, (BrowserPagePressTargetRequest{BrowserPagePressElementRequest{"snapshot-1", "e7"}}));
  EXPECT_EQ(element->modifiers, std::vector{BrowserPagePressModifier::shift});
}

TEST(PagePressArguments, RefusesEveryOtherShapeWithItsMessage) {
  const std::string focus = R"(, "pressTarget": {"kind": "currentFocus"})";
  const std::string longReference(1'025, 'r');
  const std::pair<std::string, std::string> cases[] = {
      {pressArguments(focus + R"(, "key": "enter")"), "browser.page.press arguments invalid"},
      {pressArguments(focus + R"(, "key": "a")"), "browser.page.press arguments invalid"},
      {pressArguments(focus + R"(, "key": 13)"), "browser.page.press arguments invalid"},
      {pressArguments(focus), "browser.page.press arguments invalid"},
      {pressArguments(focus + R"(, "key": "Enter", "repeat": 2)"), "browser.page.press arguments invalid"},
      {R"({"target": {}, "pressTarget": {"kind": "currentFocus"}, "key": "Enter"})",
       "page.press target arguments invalid"},
      {pressArguments(R"(, "pressTarget": "focus", "key": "Enter")"), "browser.page.press pressTarget invalid"},
      {pressArguments(R"(, "pressTarget": {"kind": 1}, "key": "Enter")"), "browser.page.press pressTarget invalid"},
      {pressArguments(R"(, "pressTarget": {"kind": "currentFocus", "snapshotId": "s1"}, "key": "Enter")"),
       "browser.page.press currentFocus target invalid"},
      {pressArguments(R"(, "pressTarget": {"kind": "element", "snapshotId": "s1"}, "key": "Enter")"),
       "browser.page.press element target invalid"},
      {pressArguments(R"(, "pressTarget": {"kind": "element", "snapshotId": "s1", "elementRef": ""}, "key": "Enter")"),
       "browser.page.press element target invalid"},
      {pressArguments(R"(, "pressTarget": {"kind": "element", "snapshotId": "s1", "elementRef": "e\t1"},)"
                      R"( "key": "Enter")"),
       "browser.page.press element target invalid"},
      {pressArguments(R"(, "pressTarget": {"kind": "element", "snapshotId": "s1", "elementRef": "e\u200B1"},)"
                      R"( "key": "Enter")"),
       "browser.page.press element target invalid"},
      {pressArguments(R"(, "pressTarget": {"kind": "element", "snapshotId": "s1", "elementRef": ")" + longReference +
                      R"("}, "key": "Enter")"),
       "browser.page.press element target invalid"},
      {pressArguments(R"(, "pressTarget": {"kind": "window"}, "key": "Enter")"),
       "browser.page.press pressTarget kind invalid"},
      {pressArguments(focus + R"(, "key": "Enter", "modifiers": [])"),
       "browser.page.press modifiers must be omitted or exactly ['Shift']"},
      {pressArguments(focus + R"(, "key": "Enter", "modifiers": ["shift"])"),
       "browser.page.press modifiers must be omitted or exactly ['Shift']"},
      {pressArguments(focus + R"(, "key": "Enter", "modifiers": ["Shift", "Shift"])"),
       "browser.page.press modifiers must be omitted or exactly ['Shift']"},
      {pressArguments(focus + R"(, "key": "Enter", "modifiers": null)"),
       "browser.page.press modifiers must be omitted or exactly ['Shift']"},
  };
  for (const auto& [arguments, message] : cases) {
    EXPECT_EQ(refusal(decodePressArguments(testJSON(arguments))), message) << arguments;
  }
  // 1,024 characters, some of them beyond one byte, are still a reference.
  std::string wide;
  for (int index = 0; index < 1'024; ++index) wide += "\xC3\xA9";
  EXPECT_TRUE(decodePressArguments(testJSON(pressArguments(
      R"(, "pressTarget": {"kind": "element", "snapshotId": "s1", "elementRef": ")" + wide + R"("}, "key": "End")"))));
}

TEST(PagePressApprovedCall, RefusesAnApprovalThatIsNotThisCallsBeforeAnyConnection) {
  PageActionEntries entries;
  addKeyPressPageActions(entries, {std::make_shared<foundation::SystemClock>(), nullptr});
  const auto* entry = entries.find("browser.page.press");
  ASSERT_NE(entry, nullptr);
  testing::SingleConnection connections(nullptr, nullptr);
  connections.refusal = Failure::browserMethodUnavailable("no connection in this test");
  auto invocation = page_state_testing::newInvocationContext();

  const BrowserPageTarget target{"instance", "connection", 3};
  const BrowserPageMainFrame document{"frame", "loader", "http://a.test/"};
  const BrowserPagePressBinding focus{target, BrowserPagePressCurrentFocusBinding{document}, BrowserPagePressKey::enter,
                                      {}};
  const auto focusArguments =
      testJSON(pressArguments(R"(, "pressTarget": {"kind": "currentFocus"}, "key": "Enter")"));
  const auto elementArguments = testJSON(pressArguments(
      R"(, "pressTarget": {"kind": "element", "snapshotId": "snapshot-1", "elementRef": "e1"}, "key": "Enter")"));
  const auto approved = pagePressApprovalRequest(focus, focusArguments, "subcall-1");
  ASSERT_TRUE(approved);
  auto other = *approved;
  other.binding = std::monostate{};

  struct Case {
    const char* name;
    const BrowserProgramJSONValue& arguments;
    const BrowserProgramActionApprovalRequest* approval;
    const char* message;
  };
  const Case cases[] = {
      {"no approval", focusArguments, nullptr, "page.press approval binding missing"},
      {"another family's approval", focusArguments, &other, "page.press approval binding missing"},
      {"a focus approval for an element press", elementArguments, &*approved, "page.press approval binding invalid"},
  };
  for (const auto& c : cases) {
    auto outcome = entry->execute(
        BrowserOwnedCall{"browser.page.press", c.arguments, invocation.get(), c.approval, nullptr, nullptr, nullptr,
                         connections});
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error(), Failure::workerProtocolViolation(c.message)) << c.name;
  }
  EXPECT_TRUE(connections.asked.empty());
  // The call's own approval passes the frame's checks and stops at the connection.
  auto connected = entry->execute(BrowserOwnedCall{"browser.page.press", focusArguments, invocation.get(), &*approved,
                                                   nullptr, nullptr, nullptr, connections});
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(), *connections.refusal);
}

}  // namespace
}  // namespace browser_provider
