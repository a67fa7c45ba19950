#include "app/computer_use/accessibility_reader/element_facts.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

class ElementFactsTest : public ReaderFixture {
 protected:
  InspectResult<MacOSComputerElementFacts> facts(const Element& target, const MacOSComputerAccessibilityReader& reader) {
    return readElementFacts(target, reader, pageScroll);
  }
  MacOSComputerPageActionDirections pageScroll;
};

TEST_F(ElementFactsTest, AnElementWithoutRoleFailsBeforeAnythingElseIsRead) {
  const auto nameless = element("");
  EXPECT_EQ(facts(nameless, plainReader()).error(), valueInvalid(Attribute::role));
  EXPECT_EQ(accessibility.callCount(Call::copyMultipleAttributeValues), 0u);
  EXPECT_EQ(accessibility.callCount(Call::copyActionNames), 0u);
}

TEST_F(ElementFactsTest, AButtonReadsItsNamesStatesAndValueEvidence) {
  const auto button = element("AXButton");
  accessibility.setAttribute(button, "AXTitle", Value::string("Save"));
  accessibility.setAttribute(button, "AXValue", Value::point({3, 4}));
  accessibility.setAttribute(button, "AXEnabled", Value::boolean(true));
  accessibility.setAttribute(button, "AXSelected", Value::boolean(false), true);
  accessibility.setAttribute(button, "AXVerticalScrollBar", Value::element(element("AXScrollBar")));
  accessibility.setActions(button, {"AXPress"});
  const auto read = facts(button, plainReader());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->role, "AXButton");
  EXPECT_EQ(read->title, "Save");
  EXPECT_EQ(read->value, std::nullopt);
  EXPECT_EQ(foundation::writeJson(read->nativeValueEvidence.value()).value(),
            R"({"nativeType":"point","status":"available","value":{"x":3.0,"y":4.0}})");
  EXPECT_EQ(read->enabled, true);
  EXPECT_EQ(read->selected, false);
  EXPECT_EQ(read->selectable, true);
  EXPECT_EQ(read->actionNames, std::vector<std::string>{"AXPress"});
  EXPECT_TRUE(read->scrollAxes.empty()) << "a button does not ask for scroll bars";
  EXPECT_EQ(accessibility.attributeReadCount(button, "AXVerticalScrollBar"), 0u);
  EXPECT_EQ(accessibility.callCount(Call::copyMultipleAttributeValues), 1u);

  accessibility.setAttribute(button, "AXValue", Value::integer(3));
  const auto number = facts(button, plainReader());
  EXPECT_EQ(number->value, "3");
  EXPECT_EQ(number->nativeValueEvidence, std::nullopt);
}

TEST_F(ElementFactsTest, TheBatchIsShapedByRoleAndTheTextSelectionFlag) {
  struct ShapeCase {
    std::string name;
    std::string role;
    std::string subrole;
    bool includesTextSelection;
    std::size_t attributes;
  };
  const std::vector<ShapeCase> cases{
      {"text field without selection", "AXTextField", "", false, 9},
      {"text field with selection", "AXTextField", "", true, 12},
      {"search field of any role", "AXGroup", "AXSearchField", true, 12},
      {"list", "AXList", "", true, 11},
      {"web area", "AXWebArea", "", false, 11},
  };
  const std::vector<std::string> semanticNames{
      "AXIdentifier",         "AXTitle",        "AXValue",    "AXURL",      "AXDescription",
      "AXHelp",               "AXEnabled",      "AXSelected", "AXFocused",  "AXSelectedTextRanges",
      "AXSelectedText",       "AXSelectedTextRange", "AXHorizontalScrollBar", "AXVerticalScrollBar"};
  for (const auto& testCase : cases) {
    const auto target = element(testCase.role);
    // Every attribute exists, so the counters see each one asked for.
    for (const auto& name : semanticNames) accessibility.setAttributeError(target, name, Error::noValue);
    if (!testCase.subrole.empty()) accessibility.setAttribute(target, "AXSubrole", Value::string(testCase.subrole));
    accessibility.setAttribute(target, "AXSelectedText", Value::string("el"));
    accessibility.setAttribute(target, "AXSelectedTextRange", Value::range({1, 2}));
    accessibility.setAttribute(target, "AXSelectedTextRanges", Value::array({Value::range({1, 2})}));
    auto reader = plainReader();
    reader.includesTextSelection = testCase.includesTextSelection;
    const auto read = facts(target, reader);
    ASSERT_TRUE(read) << testCase.name;
    std::size_t asked = 0;
    for (const auto& name : semanticNames) {
      asked += accessibility.attributeReadCount(target, name) > 0 ? 1 : 0;
    }
    EXPECT_EQ(asked, testCase.attributes) << testCase.name;
    const bool selection = testCase.attributes == 12;
    EXPECT_EQ(read->selectedText, selection ? std::optional<std::string>("el") : std::nullopt) << testCase.name;
    EXPECT_EQ(read->selectedTextRange.has_value(), selection) << testCase.name;
    EXPECT_EQ(read->selectedTextRanges.has_value(), selection) << testCase.name;
  }
}

TEST_F(ElementFactsTest, WrongKindsThrowOrAreRecordedByFactAndMode) {
  struct KindCase {
    std::string name;
    std::string attribute;
    Value value;
    std::optional<ComputerInspectFailure> plainFailure;
    std::string recorded;  // with diagnostics
  };
  const std::vector<KindCase> cases{
      {"focused as text", "AXFocused", Value::string("yes"), valueInvalid(Attribute::focused), "focused"},
      {"title as element", "AXTitle", Value::element({kTarget, "p", "/e"}), std::nullopt, "title"},
      {"description as range", "AXDescription", Value::range({0, 1}), std::nullopt, ""},
  };
  for (const auto& testCase : cases) {
    const auto target = element("AXButton");
    accessibility.setAttribute(target, testCase.attribute, testCase.value);
    const auto plain = facts(target, plainReader());
    if (testCase.plainFailure) {
      EXPECT_EQ(plain.error(), *testCase.plainFailure) << testCase.name;
    } else {
      EXPECT_TRUE(plain) << testCase.name;
    }
    EXPECT_TRUE(facts(target, observingReader())) << testCase.name;
    const auto& counts = diagnostics->unavailableAttributes();
    if (testCase.recorded.empty()) {
      EXPECT_TRUE(counts.empty()) << testCase.name << ": a structured value in a text fact is dropped silently";
    } else {
      EXPECT_EQ(counts.contains(testCase.recorded) ? counts.at(testCase.recorded) : 0, 1) << testCase.name;
    }
  }
}

TEST_F(ElementFactsTest, ACollapsedDisclosureTriangleOffersExpandAndSelectableNeedsASelection) {
  const auto triangle = element("AXDisclosureTriangle");
  accessibility.setActions(triangle, {"AXPress"});
  accessibility.setAttribute(triangle, "AXDisclosing", Value::boolean(false), true);
  accessibility.setAttributeError(triangle, "AXSelected", Error::noValue);
  const auto read = facts(triangle, plainReader());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->actionNames, (std::vector<std::string>{"AXPress", "AXExpand"}));
  EXPECT_EQ(read->selected, std::nullopt);
  EXPECT_EQ(read->selectable, std::nullopt);
}

TEST_F(ElementFactsTest, PageScrollDirectionsFollowThePageActionsOnTheAxesWithScrollBars) {
  const auto area = element("AXScrollArea");
  accessibility.setActions(area, {"AXScrollUpByPage", "AXScrollDownByPage", "AXScrollLeftByPage"});
  accessibility.setAttribute(area, "AXVerticalScrollBar", Value::element(element("AXScrollBar")));
  const auto read = facts(area, plainReader());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pageScrollDirections, (std::vector<ComputerAccessibilityPageScrollDirection>{
                                            ComputerAccessibilityPageScrollDirection::up,
                                            ComputerAccessibilityPageScrollDirection::down}));
  EXPECT_EQ(read->scrollAxes, std::vector<ComputerScrollAxis>{ComputerScrollAxis::vertical});
}

TEST_F(ElementFactsTest, WithoutActionDetailsNeitherSettableAttributesNorPageDirectionsAreAsked) {
  const auto area = element("AXScrollArea");
  accessibility.setActions(area, {"AXScrollUpByPage", "AXScrollDownByPage"});
  accessibility.setAttribute(area, "AXVerticalScrollBar", Value::element(element("AXScrollBar")));
  accessibility.setAttribute(area, "AXValue", Value::string("v"), true);
  for (const bool details : {true, false}) {
    SCOPED_TRACE(details);
    const auto namesBefore = accessibility.callCount(Call::copyAttributeNames);
    const auto read = readElementFacts(area, plainReader(), pageScroll, details);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->settableAttributes.empty(), !details);
    EXPECT_EQ(read->pageScrollDirections.empty(), !details);
    EXPECT_EQ(read->scrollAxes, std::vector<ComputerScrollAxis>{ComputerScrollAxis::vertical});
    EXPECT_EQ(accessibility.callCount(Call::copyAttributeNames) > namesBefore, details);
  }
}

}  // namespace
}  // namespace wayfern
