// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the reader's
// facts and child lists of the desktop target program's widgets over AT-SPI.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/accessibility_reader/reader_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using platform::AccessibilityElement;
using platform::AccessibilityValue;
using Attribute = ComputerAccessibilityAttribute;
using Evidence = MacOSComputerChildVisibilityEvidence;

class AtspiReadsTest : public AtspiReaderFixture {};

TEST_F(AtspiReadsTest, FactsOfAButtonAnEntryAndThePasswordEntryWithoutItsValue) {
  const auto button = find("AXButton", std::nullopt, "Press me");
  ASSERT_TRUE(button);
  for (const bool observing : {false, true}) {
    const auto facts = readElementFacts(*button, reader(observing), pageScroll_);
    ASSERT_TRUE(facts) << ::testing::PrintToString(facts.error());
    EXPECT_EQ(facts->role, "AXButton");
    EXPECT_EQ(facts->title, "Press me");
    EXPECT_NE(std::ranges::find(facts->actionNames, "AXPress"), facts->actionNames.end());
    EXPECT_EQ(facts->enabled, true);
    EXPECT_TRUE(facts->scrollAxes.empty());
  }

  const auto entry = find("AXTextField");
  ASSERT_TRUE(entry);
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXValue", AccessibilityValue::string("hello world")));
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXSelectedTextRange", AccessibilityValue::range({6, 5})));
  const auto entryFacts = readElementFacts(*entry, reader(true), pageScroll_);
  ASSERT_TRUE(entryFacts) << ::testing::PrintToString(entryFacts.error());
  EXPECT_EQ(entryFacts->subrole, std::nullopt) << "the plain entry comes first";
  EXPECT_EQ(entryFacts->value, "hello world");
  EXPECT_EQ(entryFacts->selectedText, "world");
  EXPECT_EQ(entryFacts->selectedTextRange, (ComputerAccessibilityTextRange{6, 5}));
  EXPECT_TRUE(std::ranges::any_of(entryFacts->settableAttributes, [](const auto& attribute) {
    return attribute.name == "AXValue" && attribute.valueType == ComputerAccessibilityValueType::string;
  }));

  const auto password = find("AXTextField", "AXSecureTextField");
  ASSERT_TRUE(password);
  ASSERT_TRUE(client_->setAttributeValue(*password, "AXValue", AccessibilityValue::string("hunter2")));
  ASSERT_TRUE(client_->setAttributeValue(*password, "AXSelectedTextRange", AccessibilityValue::range({0, 7})));
  const auto passwordFacts = readElementFacts(*password, reader(true), pageScroll_);
  ASSERT_TRUE(passwordFacts) << ::testing::PrintToString(passwordFacts.error());
  EXPECT_EQ(passwordFacts->value, std::nullopt);
  EXPECT_EQ(passwordFacts->selectedText, std::nullopt);
  EXPECT_EQ(passwordFacts->nativeValueEvidence, std::nullopt);
  for (const auto& attribute : passwordFacts->settableAttributes) {
    EXPECT_NE(attribute.nativeType, "string") << attribute.name << " gave its text";
  }
}

TEST_F(AtspiReadsTest, TheLongListIsReadInChunksWithinAnObservation) {
  const auto list = find("AXList");
  ASSERT_TRUE(list);
  const auto observing = reader(true);
  const auto shown = observing.readChildren(*list);
  ASSERT_TRUE(shown) << ::testing::PrintToString(shown.error());
  ASSERT_GT(shown->children.size(), 3u);
  EXPECT_LT(shown->children.size(), 150u);
  EXPECT_TRUE(shown->incomplete) << "only the rows in the viewport of 150";
  for (std::size_t i = 0; i < shown->children.size(); ++i) {
    EXPECT_EQ(shown->children[i].index, static_cast<std::int64_t>(i)) << "the list shows from its top";
    EXPECT_EQ(shown->children[i].visibilityEvidence, Evidence::visibleChildren);
  }
  const auto ranged = observing.observationDiagnostics->rangedElementCount();
  EXPECT_EQ(ranged, 100) << "one chunk held every shown row";
  EXPECT_FALSE(observing.observationDiagnostics->traversalLimited());

  const auto every = reader(false).readVisibleChildren(*list);
  ASSERT_TRUE(every);
  ASSERT_EQ(every->children.size(), 150u);
  EXPECT_EQ(every->children.front().element, shown->children.front().element);
  EXPECT_EQ(every->children.back().index, 149);
  EXPECT_EQ(every->children.back().visibilityEvidence, Evidence::unfilteredChildren);
}

}  // namespace
}  // namespace wayfern
