// End to end on a display of the test's own: a press of the desktop target program's button through
// the executor, which finds the button again by its id's path and proves it by its signature.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_executor/accessibility_executor.hpp"
#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/reveal_page_scroll/testing/reveal_page_scroller_collaborators.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

class AtspiExecutorTest : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    with_.emplace(*client_, clock_, *desktop_);
  }
  // The id text of the first element (depth first) with the title, as a walk from the window numbers it.
  std::optional<std::string> idOf(const platform::AccessibilityElement& at, std::string_view title,
                                  const std::string& path = "0", int depth = 0) {
    const auto plain = reader(false);
    if (plain.readAttributeValue(at, "AXTitle", ComputerAccessibilityAttribute::title).value_or(std::nullopt) == title) {
      return path;
    }
    const auto children = plain.readVisibleChildren(at);
    if (!children || depth > 24) return std::nullopt;
    for (const auto& child : children->children) {
      if (auto found = idOf(child.element, title, path + "/" + std::to_string(child.index), depth + 1)) return found;
    }
    return std::nullopt;
  }

  std::optional<testing::RevealPageScrollerCollaborators> with_;
  MacOSComputerSteadyPause pause_;
  MacOSComputerNoForegroundPreparation foreground_;
};

TEST_F(AtspiExecutorTest, PressesTheButtonTheModelSawByItsIdAndSignature) {
  const auto button = find("AXButton", std::nullopt, "Press me");
  ASSERT_TRUE(button);
  const auto id = idOf(frame_, "Press me");
  ASSERT_TRUE(id) << "the walk never met the button";
  const auto facts = readElementFacts(*button, reader(false), pageScroll_);
  ASSERT_TRUE(facts);
  ComputerAccessibilityAction press(
      ComputerAccessibilityActionTarget{ComputerAccessibilityActionTarget::Direct{
          *ComputerAccessibilityElementID::parse(*id), elementSignature(windowID_, *id, *facts)}},
      ComputerAccessibilityActionOperation::performAction);
  press.actionName = ComputerAccessibilityActionName::parse("press");

  MacOSComputerAccessibilityExecutor executor({*client_, clock_, with_->own, with_->windows, with_->paths, with_->directions,
                                               foreground_, with_->operations, {pause_, with_->pathReader, with_->scroller}});
  const MacOSComputerAccessibilityActionContext context{0, 0, windowID_, target_->processID(), false, {}};
  const auto pressed = executor.execute(press, context);
  ASSERT_TRUE(pressed) << foundation::writeJson(pressed.error().jsonValue()).value_or("?");
  EXPECT_EQ(*pressed, MacOSComputerAccessibilityExecution{});
  const auto plain = reader(false);
  EXPECT_TRUE(posted_.runUntil([&] {
    return plain.readAttributeValue(*button, "AXTitle", ComputerAccessibilityAttribute::title) ==
           InspectResult<std::optional<std::string>>(std::string("Pressed 1 time"));
  })) << "the button never counted the press";

  // The press renamed the button: the same signed action is now refused, and nothing is pressed again.
  const auto again = executor.execute(press, context);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ComputerAccessibilityFailure::Case::elementChanged);
  EXPECT_EQ(plain.readAttributeValue(*button, "AXTitle", ComputerAccessibilityAttribute::title),
            InspectResult<std::optional<std::string>>(std::string("Pressed 1 time")));
}

}  // namespace
}  // namespace wayfern
