// Value eligibility decided from captured facts, the facts built from DevTools properties, and the
// secondary actions of states.
#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

// "eligible", or the refusal's reason.
std::string eligibility(std::string_view facts) {
  auto decided = checkAXValueEligibility(testJSON(facts));
  if (decided) return "eligible";
  EXPECT_EQ(decided.error().code(), "browserProgram.stalePageReference");
  return decided.error().payloadAs<std::string>();
}

TEST(AXValueEligibility, DecidesByEffectiveRoleAndItsFacts) {
  struct Case {
    std::string_view facts;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"({"role": "textbox", "settable": true})", "eligible"},
      {R"({"role": "textbox", "settable": true, "settableAmbiguous": true})",
       "AX-value-eligibility-settable-unverified"},
      {R"({"role": "textbox", "settable": true, "settableAmbiguous": "yes"})", "eligible"},
      {R"({"role": "searchbox", "settable": false})", "AX-element-value-not-settable"},
      {R"({"role": "combobox", "settable": "true"})", "AX-value-eligibility-settable-unverified"},
      {R"({"role": "checkbox", "tagName": "INPUT"})", "eligible"},
      {R"({"role": "checkbox", "tagName": "div"})", "AX-element-value-not-settable"},
      {R"({"role": "checkbox"})", "AX-value-eligibility-tag-unverified"},
      {R"({"role": "ColorWell", "tagName": "input"})", "eligible"},
      {R"({"role": "colorWell", "tagName": "div"})", "AX-element-value-not-settable"},
      {R"({"role": "slider", "tagName": 7})", "AX-value-eligibility-tag-unverified"},
      {R"({"role": "combobox", "chromeRole": 209, "tagName": "select"})", "eligible"},
      {R"({"role": "combobox", "chromeRole": 209, "tagName": "input"})", "AX-element-value-not-settable"},
      {R"({"role": "combobox", "chromeRole": 210, "tagName": "select"})", "AX-value-eligibility-settable-unverified"},
      {R"({"role": "nativeSelect", "tagName": "select"})", "AX-value-eligibility-unverified-role"},
      {R"({"role": "nativeSelect", "chromeRole": 5, "tagName": "select"})", "AX-value-eligibility-unverified-role"},
      {R"({"role": "heading", "chromeRole": 256, "settable": true})", "AX-value-eligibility-unverified-chrome-role"},
      {R"({"role": "textbox", "chromeRole": -1, "settable": true})", "AX-value-eligibility-unverified-chrome-role"},
      {R"({"role": "textbox", "chromeRole": 9.5, "settable": true})", "AX-value-eligibility-unverified-chrome-role"},
      {R"({"role": "textbox", "chromeRole": 20.0, "settable": true})", "AX-value-eligibility-unverified-chrome-role"},
      {R"({"role": "textbox", "chromeRole": "20", "settable": true})", "AX-value-eligibility-unverified-chrome-role"},
      {R"({"role": "textbox", "chromeRole": null, "settable": true})", "eligible"},
      // A mapped Chrome role overrides the role text, both ways.
      {R"({"role": "textbox", "chromeRole": 9, "settable": true})", "AX-element-value-not-settable"},
      {R"({"role": "textbox", "chromeRole": 141, "settable": true})", "AX-value-eligibility-tag-unverified"},
      {R"({"role": "heading", "chromeRole": 170, "settable": true})", "eligible"},
      {R"({"role": "tab"})", "eligible"},
      {R"({"role": "Tab"})", "AX-value-eligibility-unverified-role"},
      {R"({"role": "heading", "settable": true})", "AX-value-eligibility-unverified-role"},
      {R"({"role": "option", "settable": true})", "AX-element-value-not-settable"},
      {R"({"role": 3})", "AX-value-eligibility-source-missing"},
      {R"({})", "AX-value-eligibility-source-missing"},
      {R"(["textbox"])", "AX-value-eligibility-source-missing"},
  };
  for (const auto& test : cases) EXPECT_EQ(eligibility(test.facts), test.expected) << test.facts;
  const auto absent = checkAXValueEligibility(std::nullopt);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().payloadAs<std::string>(), "AX-value-eligibility-source-missing");
}

TEST(AXValueEligibility, RecordsSettableFromTheOneSettableProperty) {
  struct Case {
    std::string_view properties;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"([{"name": "settable", "value": {"value": true}}])", R"({"role":"textbox","settable":true})"},
      {R"([{"name": "focusable", "value": {"value": true}}, {"name": "settable", "value": {"value": false}}])",
       R"({"role":"textbox","settable":false})"},
      {R"([{"name": "settable", "value": {"value": true}}, {"name": "settable", "value": {"value": true}}])",
       R"({"role":"textbox","settableAmbiguous":true})"},
      {R"([{"name": "settable", "value": true}])", R"({"role":"textbox","settable":false})"},
      {R"([{"name": "settable", "value": {"value": "true"}}, {}, 4])", R"({"role":"textbox","settable":false})"},
      {R"({"name": "settable", "value": {"value": true}})", R"({"role":"textbox","settable":false})"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(axValueSettability("textbox", std::nullopt, testJSON(test.properties), std::nullopt),
              testJSON(test.expected))
        << test.properties;
  }
  EXPECT_EQ(axValueSettability("combobox", "SELECT", std::nullopt, testJSON("209")),
            testJSON(R"({"role":"combobox","chromeRole":209,"tagName":"SELECT","settable":false})"));
  // The facts recorded are the facts the decision reads.
  EXPECT_TRUE(checkAXValueEligibility(axValueSettability("combobox", "SELECT", std::nullopt, testJSON("209"))));
}

TEST(AXValueEligibility, SecondaryActionsFollowExpandedBeforeCollapsed) {
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {R"(["expanded", "collapsed"])", {"Collapse"}},
      {R"(["collapsed"])", {"Expand"}},
      {R"(["focusable"])", {}},
      {R"([{"name": "expanded"}, 3, "collapsed"])", {"Expand"}},
      {R"("expanded")", {}},
  };
  for (const auto& [states, expected] : cases) EXPECT_EQ(axSecondaryActions(testJSON(states)), expected) << states;
  EXPECT_TRUE(axSecondaryActions(std::nullopt).empty());
}

}  // namespace
}  // namespace browser_provider
