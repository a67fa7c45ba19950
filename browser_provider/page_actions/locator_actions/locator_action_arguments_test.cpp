// The locator actions' arguments: the common object's rules in their order, and each action's own keys.
#include "browser_provider/page_actions/locator_actions/locator_action_arguments.hpp"

#include <gtest/gtest.h>

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

constexpr std::string_view kActionTarget = R"("target":{"browserInstanceId":"b","connectionId":"c","tabId":4})";
constexpr std::string_view kActionLocator = R"("locator":{"kind":"css","selector":"#save"})";

BrowserProgramJSONValue json(const std::string& text) {
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(BrowserProgramJSONValue());
}

// The target and locator with `members` after them.
BrowserProgramJSONValue actionArguments(std::string_view members) {
  return json("{" + std::string(kActionTarget) + "," + std::string(kActionLocator) +
              (members.empty() ? "" : ",") + std::string(members) + "}");
}

std::unexpected<Failure> violation(std::string message) {
  return std::unexpected(Failure::workerProtocolViolation(std::move(message)));
}

TEST(LocatorActionArguments, CommonObjectRefusesInRuleOrder) {
  struct Case {
    const char* method;
    std::string text;
    const char* message;
  };
  const std::string target(kActionTarget);
  const std::string locator(kActionLocator);
  const Case cases[] = {
      {"browser.locator.click", "[1]", "browser.locator.click arguments invalid"},
      {"browser.locator.click", R"("save")", "browser.locator.click arguments invalid"},
      {"browser.locator.click", "null", "browser.locator.click arguments invalid"},
      {"browser.locator.fill", "{" + target + "}", "browser.locator.fill arguments invalid"},
      {"browser.locator.click", "{" + locator + "}", "browser.locator.click arguments invalid"},
      // Another action's key is refused, not ignored.
      {"browser.locator.click", "{" + target + "," + locator + R"(,"value":"x"})",
       "browser.locator.click arguments invalid"},
      {"browser.locator.type", "{" + target + "," + locator + R"(,"options":[]})",
       "browser.locator.type arguments invalid"},
      {"browser.locator.dblclick", "{" + target + "," + locator + R"(,"timeoutMs":30001})",
       "browser.locator.dblclick timeoutMs invalid"},
      {"browser.locator.click", "{" + target + "," + locator + R"(,"timeoutMs":0})",
       "browser.locator.click timeoutMs invalid"},
      {"browser.locator.click", "{" + target + "," + locator + R"(,"timeoutMs":-5})",
       "browser.locator.click timeoutMs invalid"},
      {"browser.locator.click", "{" + target + "," + locator + R"(,"timeoutMs":1.5})",
       "browser.locator.click timeoutMs invalid"},
      {"browser.locator.click", "{" + target + "," + locator + R"(,"timeoutMs":"100"})",
       "browser.locator.click timeoutMs invalid"},
      // The time-out is checked before the target.
      {"browser.locator.click", R"({"target":{"tabId":4},)" + locator + R"(,"timeoutMs":0})",
       "browser.locator.click timeoutMs invalid"},
      {"browser.locator.downloadMedia", R"({"target":{"tabId":4},)" + locator + "}",
       "browser.locator.downloadMedia target arguments invalid"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(LocatorActionCommon::decode(json(test.text), test.method, locatorActionExtraKeys(test.method)),
              violation(test.message))
        << test.method << " " << test.text;
  }
  // The target before the plan; the plan's own failure after it.
  auto badPlan = LocatorActionCommon::decode(json("{" + target + R"(,"locator":{"kind":"css"}})"),
                                             "browser.locator.click", {});
  ASSERT_FALSE(badPlan);
  EXPECT_NE(badPlan.error(), Failure::workerProtocolViolation("browser.locator.click arguments invalid"));
}

TEST(LocatorActionArguments, CommonObjectKeepsTargetPlanAndTimeOut) {
  auto defaulted = LocatorActionCommon::decode(actionArguments(""), "browser.locator.click", {});
  ASSERT_TRUE(defaulted) << defaulted.error().code();
  EXPECT_EQ(defaulted->target, (BrowserPageTarget{"b", "c", 4}));
  EXPECT_EQ(defaulted->plan, (BrowserLocatorPlan{json(R"({"kind":"css","selector":"#save"})")}));
  EXPECT_EQ(defaulted->timeoutMilliseconds, 3000);

  auto longest = LocatorActionCommon::decode(actionArguments(R"("timeoutMs":30000,"value":"")"),
                                             "browser.locator.fill", locatorActionExtraKeys("browser.locator.fill"));
  ASSERT_TRUE(longest) << longest.error().code();
  EXPECT_EQ(longest->timeoutMilliseconds, 30000);

  EXPECT_TRUE(LocatorActionCommon::decode(actionArguments(R"("key":"Enter","modifiers":["Shift"])"),
                                          "browser.locator.press", locatorActionExtraKeys("browser.locator.press")));
  EXPECT_TRUE(LocatorActionCommon::decode(actionArguments(R"("options":[{"value":"a"}])"),
                                          "browser.locator.selectOption",
                                          locatorActionExtraKeys("browser.locator.selectOption")));
  EXPECT_TRUE(locatorActionExtraKeys("browser.locator.setChecked").empty());
}

TEST(LocatorActionArguments, FillValueIsBoundedInUTF16CodeUnitsWithoutNUL) {
  const std::string astral = "\xF0\x9F\x98\x80";  // two UTF-16 code units
  std::string astralLongest;
  for (int i = 0; i < 8'192; ++i) astralLongest += astral;
  struct Case {
    std::string members;
    bool accepted;
  };
  const Case cases[] = {
      {R"("value":"")", true},
      {R"("value":")" + std::string(16'384, 'a') + "\"", true},
      {R"("value":")" + std::string(16'385, 'a') + "\"", false},
      {R"("value":")" + astralLongest + "\"", true},
      {R"("value":")" + astralLongest + astral + "\"", false},
      {R"("value":"a\u0000b")", false},
      {R"("value":5)", false},
      {R"("other":"x")", false},
  };
  for (const auto& test : cases) {
    const auto value = json("{" + test.members + "}");
    if (test.accepted) {
      EXPECT_TRUE(decodeLocatorFillValue(value)) << test.members.substr(0, 40);
    } else {
      EXPECT_EQ(decodeLocatorFillValue(value), violation("locator.fill value invalid")) << test.members.substr(0, 40);
    }
  }
  EXPECT_EQ(decodeLocatorFillValue(json("{}")), violation("locator.fill value invalid"));
}

TEST(LocatorActionArguments, PressKeyAndShiftOnlyModifier) {
  EXPECT_EQ(decodeLocatorPressKey(json(R"({"key":"Enter"})")), BrowserPagePressKey::enter);
  EXPECT_EQ(decodeLocatorPressKey(json(R"({"key":"ArrowDown"})")), BrowserPagePressKey::arrowDown);
  for (const char* text : {R"({"key":"enter"})", R"({"key":"F5"})", R"({"key":13})", R"({"value":"Enter"})", "{}"}) {
    EXPECT_EQ(decodeLocatorPressKey(json(text)), violation("locator.press key invalid")) << text;
  }

  using Modifiers = std::vector<BrowserPagePressModifier>;
  EXPECT_EQ(decodeLocatorPressModifiers(json(R"({"key":"Tab"})")), Modifiers{});
  EXPECT_EQ(decodeLocatorPressModifiers(json(R"({"modifiers":["Shift"]})")),
            Modifiers{BrowserPagePressModifier::shift});
  for (const char* text : {R"({"modifiers":["Shift","Shift"]})", R"({"modifiers":[]})", R"({"modifiers":["Control"]})",
                           R"({"modifiers":["shift"]})", R"({"modifiers":"Shift"})", R"({"modifiers":null})"}) {
    EXPECT_EQ(decodeLocatorPressModifiers(json(text)), violation("locator.press modifiers invalid")) << text;
  }
}

}  // namespace
}  // namespace browser_provider
