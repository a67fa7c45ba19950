// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the pointer
// executor clicks a button of the desktop target program by its reference, and the program's text
// field focus preparer meets the target's name field.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/text_field_focus/testing/atspi_pointer_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

class AtspiTextFieldFocusTest : public AtspiPointerFixture {
 protected:
  // The first element of the window's walk with this role and title (any title when none is given).
  const MacOSComputerElementCandidate* candidate(std::string_view role, std::optional<std::string_view> title) {
    const auto read = tree_->read(windowID_, clock_.now() + std::chrono::seconds(10), {});
    if (!read) return nullptr;
    read_ = *read;
    for (const auto& found : read_.candidates) {
      if (found.facts.role == role && found.facts.subrole != "AXSecureTextField" && (!title || found.facts.title == *title)) {
        return &found;
      }
    }
    return nullptr;
  }
  MacOSComputerVisibleTree read_;
};

TEST_F(AtspiTextFieldFocusTest, AClickAimedAtAReferencePressesTheButton) {
  const auto* press = candidate("AXButton", "Press me");
  ASSERT_NE(press, nullptr);
  const auto descriptor = resolver_->describe(windowID_, *ComputerAccessibilityElementID::parse(press->id));
  ASSERT_TRUE(descriptor) << ::testing::PrintToString(descriptor.error());
  ComputerPointerAction click;
  click.kind = ComputerPointerAction::Case::click;
  click.elementTarget = ComputerPointerElementTarget{press->id, *descriptor};
  const auto clicked = pointer_->execute({windowID_, ComputerPointerDelivery::foregroundOnly, {click}}, {});
  ASSERT_TRUE(clicked) << foundation::writeJson(clicked.error().jsonValue()).value_or("?");
  EXPECT_TRUE(posted_.runUntil([&] { return candidate("AXButton", "Pressed 1 time") != nullptr; }))
      << "the button never counted the click";
}

TEST_F(AtspiTextFieldFocusTest, ThePointerExecutorRefusesWhatItCannotDeliver) {
  using Reason = ComputerPointerRoutingFailure::Case;
  const auto* press = candidate("AXButton", "Press me");
  ASSERT_NE(press, nullptr);
  auto gone = resolver_->describe(windowID_, *ComputerAccessibilityElementID::parse(press->id));
  ASSERT_TRUE(gone);
  gone->anchor.role = "AXCheckBox";  // a reference to an element the window does not hold
  gone->retainedIdentity.reset();
  ComputerPointerAction click;
  click.kind = ComputerPointerAction::Case::click;
  ComputerPointerAction outside = click;
  outside.point = {5000, 5000};
  ComputerPointerAction drag;
  drag.kind = ComputerPointerAction::Case::drag;
  drag.destinationWindowID = windowID_;  // into another window: only the foreground can
  ComputerPointerAction aimed = click;
  aimed.elementTarget = ComputerPointerElementTarget{"e9", *gone};
  struct Case {
    std::string name;
    std::uint32_t windowID;
    std::vector<ComputerPointerAction> actions;
    Reason reason;
    std::int64_t failedIndex;
  };
  const std::vector<Case> cases = {
      {"a window that does not exist", 1, {click}, Reason::windowUnavailable, 0},
      {"a point outside the window", windowID_, {outside, click}, Reason::pointOutsideWindow, 0},
      {"a click behind the user's back", windowID_, {click, outside}, Reason::backgroundRouting, 0},
      {"a drag into another window", windowID_, {drag}, Reason::crossWindowDragRequiresForeground, 0},
      {"an element that is not there", windowID_, {aimed}, Reason::elementReference, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto delivered = pointer_->execute({testCase.windowID, ComputerPointerDelivery::backgroundOnly, testCase.actions}, {});
    ASSERT_FALSE(delivered);
    EXPECT_EQ(delivered.error().reason.kind, testCase.reason) << foundation::writeJson(delivered.error().jsonValue()).value_or("?");
    EXPECT_EQ(delivered.error().failedIndex, testCase.failedIndex);
    EXPECT_EQ(delivered.error().windowID, testCase.windowID);
  }
}

// GTK 4 lists the focus as settable but offers no call that moves it: the program's preparer leaves the
// entry of the active window as it is (its value is written in place) and clicks nothing.
TEST_F(AtspiTextFieldFocusTest, AGtk4EntryOfTheActiveWindowIsLeftForAWriteInPlace) {
  const auto* field = candidate("AXTextField", std::nullopt);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->retainedIdentity);
  const auto element = *MacOSComputerNativeElementIdentity::elementOf(*field->retainedIdentity);
  const auto plain = reader(false);
  const auto facts = readElementFacts(element, plain, pageScroll_);
  ASSERT_TRUE(facts) << ::testing::PrintToString(facts.error());
  ASSERT_NE(facts->focused, true) << "the field had the focus already";
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == windowID_; })) << "the target's window never became active";

  const auto method = textFieldFocus_->prepare(element, field->id, *facts, plain);
  ASSERT_TRUE(method) << foundation::writeJson(method.error().jsonValue()).value_or("?");
  EXPECT_EQ(*method, MacOSComputerTextFocusMethod::notRequired);
  const auto focused = plain.readBool(element, "AXFocused", ComputerAccessibilityAttribute::focused);
  ASSERT_TRUE(focused);
  EXPECT_EQ(*focused, std::optional<bool>(false));
}

}  // namespace
}  // namespace wayfern
