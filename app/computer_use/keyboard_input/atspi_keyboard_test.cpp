// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the XTest
// keyboard executor types into the desktop target's name field and pastes through the X clipboard,
// and the field is read back over AT-SPI; background batches under focus leases write the field over
// AT-SPI and refuse keys typed.
#include <gtest/gtest.h>

#include "app/computer_use/keyboard_input/xtest_keyboard_executor.hpp"

#include "app/computer_use/focus_control/testing/desktop_session_focus_leases.hpp"
#include "app/computer_use/text_field_focus/testing/atspi_pointer_fixture.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/desktop/record_value.hpp"

namespace wayfern {
namespace {

class AtspiKeyboardTest : public AtspiPointerFixture {
 protected:
  void SetUp() override {
    AtspiPointerFixture::SetUp();
    if (HasFatalFailure()) return;
    auto keyboard = MacOSComputerXTestKeyboardExecutor::open(session_->displayName(), {*desktop_, *desktop_, *pointer_, pause_, client_.get()});
    ASSERT_TRUE(keyboard) << keyboard.error();
    keyboard_ = std::move(*keyboard);
    const auto field = find("AXTextField");
    ASSERT_TRUE(field) << "the target has no name field";
    field_ = *field;
  }

  // The field's middle in window-local points.
  ComputerPointerPoint fieldPoint() {
    const auto frame = reader(false).readFrameRequired(field_);
    const auto records = desktop_->copyWindowRecords(windowID_);
    const auto* bounds = records && !records->empty() ? records->front().find(platform::window_record_key::bounds) : nullptr;
    const auto window = bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
    if (!frame || !window) return {};
    return {frame->x + frame->width / 2 - window->x, frame->y + frame->height / 2 - window->y};
  }

  std::optional<std::string> fieldText() {
    const auto value = client_->copyAttributeValue(field_, "AXValue");
    if (!value) return std::nullopt;
    const auto* text = value->as<std::string>();
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
  }

  std::expected<ComputerKeyboardResult, ComputerKeyboardFailure> run(std::vector<ComputerKeyboardAction> actions,
                                                                     std::optional<ComputerKeyboardDelivery> delivery =
                                                                         ComputerKeyboardDelivery::foreground) {
    return keyboard_->execute({windowID_, delivery, std::move(actions)}, {});
  }

  static std::string describe(const std::expected<ComputerKeyboardResult, ComputerKeyboardFailure>& outcome) {
    return outcome ? "succeeded" : foundation::writeJson(outcome.error().jsonValue()).value_or("?");
  }

  platform::AccessibilityElement field_;
  std::unique_ptr<MacOSComputerXTestKeyboardExecutor> keyboard_;
};

ComputerKeyboardAction typed(std::string text, std::optional<ComputerPointerPoint> focus = std::nullopt) {
  ComputerKeyboardAction action;
  action.kind = focus ? ComputerKeyboardAction::Case::targetedText : ComputerKeyboardAction::Case::typeText;
  action.text = std::move(text);
  action.focus = focus;
  return action;
}

ComputerKeyboardAction pressed(std::string key, std::vector<ComputerKeyboardModifier> modifiers = {}) {
  ComputerKeyboardAction action;
  action.key = std::move(key);
  action.modifiers = std::move(modifiers);
  return action;
}

TEST_F(AtspiKeyboardTest, MixedScriptTextIsTypedIntoTheField) {
  const std::string text = "Hello, World! Привет 你好 😀 ok";
  const auto outcome = run({typed("Hello", fieldPoint()), pressed("a", {ComputerKeyboardModifier::command}), typed(text)});
  ASSERT_TRUE(outcome) << describe(outcome);
  EXPECT_EQ(outcome->delivery, ComputerKeyboardDelivery::foreground);
  EXPECT_EQ(outcome->pasteboardRead, ComputerPasteboardReadObservation::notRequested);
  EXPECT_TRUE(posted_.runUntil([&] { return fieldText() == text; })) << "the field holds " << fieldText().value_or("nothing");

  const auto erased = run({pressed("backspace"), pressed("Left"), pressed("BackSpace")});
  ASSERT_TRUE(erased) << describe(erased);
  EXPECT_TRUE(posted_.runUntil([&] { return fieldText() == "Hello, World! Привет 你好 😀o"; }))
      << "the field holds " << fieldText().value_or("nothing");
}

TEST_F(AtspiKeyboardTest, RefusalsComeBeforeAnyInput) {
  using Reason = ComputerKeyboardRoutingFailure::Case;
  struct Case {
    std::string name;
    std::uint32_t windowID;
    std::optional<ComputerKeyboardDelivery> delivery;
    std::vector<ComputerKeyboardAction> actions;
    Reason reason;
    std::int64_t failedIndex;
    std::int64_t eventsSubmitted;
  };
  const std::vector<Case> cases = {
      {"a key that names nothing, third", windowID_, ComputerKeyboardDelivery::foreground,
       {typed("x"), typed("y"), pressed("page down")}, Reason::keyUnsupported, 2, 0},
      {"background delivery", windowID_, std::nullopt, {typed("x")}, Reason::backgroundRouting, 0, 0},
      {"background Unicode text without leases", windowID_, ComputerKeyboardDelivery::background, {typed("жук")},
       Reason::backgroundRouting, 0, 0},
      {"a window that does not exist", 1, ComputerKeyboardDelivery::foreground, {typed("x")}, Reason::windowUnavailable, 0, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto outcome = keyboard_->execute({testCase.windowID, testCase.delivery, testCase.actions}, {});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().reason.kind, testCase.reason) << describe(outcome);
    EXPECT_EQ(outcome.error().failedIndex, testCase.failedIndex);
    EXPECT_EQ(outcome.error().eventsSubmitted, testCase.eventsSubmitted);
    EXPECT_EQ(outcome.error().delivery, testCase.delivery.value_or(ComputerKeyboardDelivery::background));
  }
  EXPECT_EQ(fieldText().value_or(""), "") << "a refused batch typed something";
}

TEST_F(AtspiKeyboardTest, BackgroundDeliveryUnderFocusLeasesWritesTheFieldAndRefusesKeys) {
  auto focusLeases = DesktopSessionFocusLeases::open(session_->displayName(), *desktop_);
  ASSERT_TRUE(focusLeases) << focusLeases.error();
  const auto& leases = (*focusLeases)->leases();
  auto keyboard = MacOSComputerXTestKeyboardExecutor::open(
      session_->displayName(), {*desktop_, *desktop_, *pointer_, pause_, client_.get(), &leases});
  ASSERT_TRUE(keyboard) << keyboard.error();

  // Text goes into the field at a focus point over AT-SPI (Unicode too); a key has no way into a GTK
  // window behind: refused, nothing sent. Each batch gives its lease back.
  struct Case {
    std::string name;
    ComputerKeyboardAction action;
    std::optional<ComputerScrollWindowRoutingFailure::Case> refusal;
  };
  const std::vector<Case> cases = {
      {"at its point", typed("жук", fieldPoint()), std::nullopt},
      {"a key", pressed("a"), ComputerScrollWindowRoutingFailure::Case::frameworkUnavailable},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto outcome = (*keyboard)->execute({windowID_, ComputerKeyboardDelivery::background, {testCase.action}}, {});
    if (!testCase.refusal) {
      EXPECT_TRUE(outcome) << describe(outcome);
      continue;
    }
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().reason.kind, ComputerKeyboardRoutingFailure::Case::backgroundRouting) << describe(outcome);
    EXPECT_EQ(outcome.error().reason.routing.kind, *testCase.refusal) << describe(outcome);
    EXPECT_EQ(outcome.error().eventsSubmitted, 0);
    EXPECT_FALSE(outcome.error().focusClickSubmitted);
  }
  const auto again = leases.lease(target_->processID(), windowID_, false, {}, std::nullopt);
  ASSERT_TRUE(again) << "a lease was left behind: " << again.error().describe();
  EXPECT_TRUE(leases.release(*again, std::nullopt));
  EXPECT_EQ(fieldText().value_or(""), "жук");
}

TEST_F(AtspiKeyboardTest, AMegabytePasteLeavesTheUsersClipboardAsItWas) {
  // The long text view: an entry holds no more than 65,535 characters.
  const auto opened = target_->command("open-text notes Target notes");
  ASSERT_TRUE(opened && opened->starts_with("ok opened notes ")) << opened.value_or(opened.error());
  windowID_ = static_cast<std::uint32_t>(std::stoul(opened->substr(std::string("ok opened notes ").size())));
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto windows = client_->copyAttributeValue(client_->applicationElement(target_->processID()), "AXWindows");
    for (const auto& candidate : windows ? windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})
                                         : std::vector<platform::AccessibilityElement>{}) {
      if (client_->copyAttributeValue(candidate, "AXTitle") == platform::AccessibilityValue::string("Target notes")) {
        frame_ = candidate;
        return true;
      }
    }
    return false;
  }));
  const auto view = find("AXTextArea");
  ASSERT_TRUE(view) << "the notes window has no text view";
  field_ = *view;
  ASSERT_TRUE(target_->expectOk("clipboard-set what the person copied"));

  std::string text;
  for (int index = 0; text.size() < 1024 * 1024; ++index) text += "line " + std::to_string(index) + " жук 你好\n";
  ComputerKeyboardAction paste;
  paste.kind = ComputerKeyboardAction::Case::paste;
  paste.text = text;
  const auto outcome = run({pressed("a", {ComputerKeyboardModifier::command}), paste});
  ASSERT_TRUE(outcome) << describe(outcome);
  EXPECT_EQ(outcome->pasteboardRead, ComputerPasteboardReadObservation::observed);
  EXPECT_TRUE(outcome->warnings.empty());
  EXPECT_EQ(outcome->pasteSettlements, std::vector<ComputerPasteSettlement>{ComputerPasteSettlement::focusedTextStateChanged});
  EXPECT_TRUE(posted_.runUntil([&] { return fieldText() == text; }))
      << "the text view holds " << fieldText().value_or("nothing").size() << " bytes";
  EXPECT_EQ(target_->command("clipboard-text"), "ok clipboard what the person copied");
}

}  // namespace
}  // namespace wayfern
