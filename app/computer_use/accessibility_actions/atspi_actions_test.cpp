// End to end on a display of the test's own: the operations on the desktop target program's widgets
// over AT-SPI, read back through the same bus.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_actions/perform_operation.hpp"
#include "app/computer_use/accessibility_actions/text_selection_write.hpp"
#include "app/computer_use/accessibility_actions/value_write.hpp"
#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/text_field_focus/testing/atspi_pointer_fixture.hpp"
#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"

namespace wayfern {
namespace {

class AtspiActionsTest : public AtspiPointerFixture {
 protected:
  void SetUp() override {
    AtspiPointerFixture::SetUp();
    if (HasFatalFailure()) return;
    collaborators_.emplace(scrolling_, *textFieldFocus_, reveal_, *windows_);
  }
  static ComputerAccessibilityAction action(ComputerAccessibilityActionOperation kind) {
    return ComputerAccessibilityAction(ComputerAccessibilityActionTarget{ComputerAccessibilityActionTarget::Alias{"e1"}},
                                       kind);
  }
  static ComputerAccessibilityAction setValueOf(std::string text) {
    auto setValue = action(ComputerAccessibilityActionOperation::setValue);
    setValue.attributeName = "AXValue";
    setValue.value = ComputerAccessibilityAttributeValue(std::move(text));
    return setValue;
  }
  MacOSComputerElementFacts factsOf(const platform::AccessibilityElement& element) {
    auto facts = readElementFacts(element, reader(false), pageScroll_);
    EXPECT_TRUE(facts) << ::testing::PrintToString(facts.error());
    return facts.value_or(MacOSComputerElementFacts{});
  }
  template <typename T>
  static std::string described(const AccessibilityOperationResult<T>& result) {
    return result ? "succeeded" : foundation::writeJson(result.error().jsonValue()).value_or("?");
  }

  MacOSComputerSteadyPause settlePause_;
  MacOSComputerAccessibilityPageScrolling scrolling_{own_, settlePause_};
  MacOSComputerTextSelectionReveal reveal_{own_};
  std::optional<MacOSComputerAccessibilityCollaborators> collaborators_;
};

TEST_F(AtspiActionsTest, PressesTheButtonByItsAction) {
  const auto button = find("AXButton", std::nullopt, "Press me");
  ASSERT_TRUE(button);
  const auto facts = factsOf(*button);
  auto press = action(ComputerAccessibilityActionOperation::performAction);
  press.actionName = ComputerAccessibilityActionName::parse("press");
  const auto plain = reader(false);
  const auto result = performAccessibilityOperation({press, "e1", *button, facts, plain, own_, 0, 0}, *collaborators_);
  ASSERT_TRUE(result) << described(result);
  EXPECT_TRUE(posted_.runUntil([&] {
    return plain.readAttributeValue(*button, "AXTitle", ComputerAccessibilityAttribute::title) ==
           InspectResult<std::optional<std::string>>(std::string("Pressed 1 time"));
  })) << "the button never counted the press";
}

TEST_F(AtspiActionsTest, AnEntryWithoutFocusIsWrittenInPlace) {
  const auto entry = find("AXTextField");
  ASSERT_TRUE(entry);
  const auto entryID = idOfRole("AXTextField");
  ASSERT_TRUE(entryID);
  const auto setValue = setValueOf("typed");
  const auto plain = reader(false);
  const auto facts = factsOf(*entry);
  ASSERT_NE(facts.focused, true) << "the window focuses its first control, the menu button";
  // GTK offers no focus call over the bus: the focus write is refused and the value goes in without it.
  const auto written =
      writeAccessibilityValue({setValue, *entryID, *entry, facts, plain, own_, 2, 2}, *collaborators_);
  ASSERT_TRUE(written) << described(written);
  EXPECT_EQ(written->focusMethod, MacOSComputerTextFocusMethod::notRequired);
  EXPECT_EQ(plain.readAttributeValue(*entry, "AXValue", ComputerAccessibilityAttribute::value),
            InspectResult<std::optional<std::string>>(std::string("typed")));
}

TEST_F(AtspiActionsTest, SetsTheEntrysValueAndSelectsAWordOfIt) {
  const auto entry = find("AXTextField");
  ASSERT_TRUE(entry);
  const auto setValue = setValueOf("hello world");
  const auto plain = reader(false);
  // GTK offers no focus call over the bus: the entry takes focus by a click, so no preparation is needed.
  click(*entry);
  ASSERT_TRUE(posted_.runUntil([&] {
    return plain.readBool(*entry, "AXFocused", ComputerAccessibilityAttribute::focused) ==
           InspectResult<std::optional<bool>>(true);
  })) << "the click never focused the entry";
  const auto before = factsOf(*entry);
  const auto written =
      writeAccessibilityValue({setValue, "e1", *entry, before, plain, own_, 0, 0}, *collaborators_);
  ASSERT_TRUE(written) << described(written);
  EXPECT_EQ(written->focusMethod, MacOSComputerTextFocusMethod::notRequired);
  EXPECT_EQ(plain.readAttributeValue(*entry, "AXValue", ComputerAccessibilityAttribute::value),
            InspectResult<std::optional<std::string>>(std::string("hello world")));

  auto select = action(ComputerAccessibilityActionOperation::selectText);
  select.textSelection = ComputerTextSelection{"world", std::nullopt, std::nullopt, ComputerTextSelection::Kind::text};
  const auto facts = factsOf(*entry);
  const auto selected = selectAccessibilityText({select, "e1", *entry, facts, plain, own_, 1, 1}, *collaborators_);
  ASSERT_TRUE(selected) << described(selected);
  EXPECT_EQ(selected->location, 6);
  EXPECT_EQ(selected->length, 5);
  // GTK 4.8's entries measure no text range (the text view does: see text_selection_reveal), so the
  // reveal cannot tell, and scrolls nothing.
  EXPECT_EQ(selected->visibility, ComputerAccessibilityTextSelectionResult::Visibility::unknown);
  EXPECT_FALSE(selected->scrollSubmitted);
  EXPECT_EQ(client_->copyAttributeValue(*entry, "AXSelectedTextRange"),
            platform::AccessibilityResult<platform::AccessibilityValue>(platform::AccessibilityValue::range({6, 5})));
  EXPECT_EQ(plain.readAttributeValue(*entry, "AXSelectedText", ComputerAccessibilityAttribute::selectedText),
            InspectResult<std::optional<std::string>>(std::string("world")));
}

}  // namespace
}  // namespace wayfern
