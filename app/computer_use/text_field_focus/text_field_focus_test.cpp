// Focusing a simulated text field before a write: through "AXFocused", else by a click aimed at the
// field, with each way confirmed by reading the focus back.
#include "app/computer_use/text_field_focus/text_field_focus.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_read/testing/simulated_window_fixture.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/action_pause/testing/virtual_pause.hpp"

namespace wayfern {
namespace {

using FocusMethod = MacOSComputerTextFocusMethod;
using FocusCase = ComputerTextFocusFailure::Case;
using Value = platform::AccessibilityValue;

// The simulated desktop's pointer: a click on the field's element target focuses it, at once or after
// some pauses of the waiting side (a target that handles the click late), when the field takes clicks;
// every request is kept.
class SimulatedPointer final : public MacOSComputerPointerExecutor {
 public:
  SimulatedPointer(SimulatedWindow& window, VirtualActionPause& pause, std::optional<std::size_t> focusAfterPauses)
      : window_(window), pause_(pause), focusAfterPauses_(focusAfterPauses) {}
  std::expected<void, ComputerPointerFailure> execute(const ComputerPointerRequest& request,
                                                      const std::stop_token&) const override {
    requests.push_back(request);
    if (!focusAfterPauses_) return {};
    if (*focusAfterPauses_ == 0) {
      focus();
    } else {
      pause_.afterPause = [this, left = *focusAfterPauses_]() mutable {
        if (--left == 0) focus();
      };
    }
    return {};
  }
  mutable std::vector<ComputerPointerRequest> requests;

 private:
  void focus() const { window_.accessibility.setAttribute(window_.field, "AXFocused", Value::boolean(true), true); }

  SimulatedWindow& window_;
  VirtualActionPause& pause_;
  std::optional<std::size_t> focusAfterPauses_;
};

// The simulated window's reader, with ten seconds left.
MacOSComputerAccessibilityReader readerOf(SimulatedWindow& w) {
  MacOSComputerAccessibilityReader reader;
  reader.client = &w.accessibility;
  reader.clock = &w.clock;
  reader.windowID = SimulatedWindow::kWindow;
  reader.deadline = w.clock.now() + std::chrono::seconds(10);
  return reader;
}

// The program's preparer: a field of the active window is focused through "AXFocused", else by one click
// aimed at it; a field behind the person's window, and one whose toolkit cannot move the focus (GTK 4),
// is left as it is for a write in place.
TEST(TextFieldFocusTest, FocusesThroughTheAttributeElseByAClickAndConfirmsIt) {
  struct Case {
    std::string name;
    std::string role;
    bool focusSettable;
    bool alreadyFocused;
    bool active;                           // the field's window is the active one
    platform::SimulatedWriteEffect write;  // what writing "AXFocused" does
    std::optional<std::size_t> focusAfterPauses;  // none: a click does not focus the field
    bool removedBeforeClick;
    std::variant<FocusMethod, FocusCase> expected;
    std::size_t clicks;
    std::size_t pauses;  // the confirmation's waits, of the write and then of the click
    bool focusedAfter;
  };
  const platform::SimulatedWriteEffect ignored = [](const Value&) { return platform::AccessibilityResult<void>{}; };
  const platform::SimulatedWriteEffect stores;  // the default effect keeps the value written
  const platform::SimulatedWriteEffect unsupported = [](const Value&) -> platform::AccessibilityResult<void> {
    return std::unexpected(platform::AccessibilityError::attributeUnsupported);
  };
  const platform::SimulatedWriteEffect refused = [](const Value&) -> platform::AccessibilityResult<void> {
    return std::unexpected(platform::AccessibilityError::cannotComplete);
  };
  constexpr auto kWindowPauses = static_cast<std::size_t>(MacOSComputerFocusConfirmation::kWindow /
                                                          MacOSComputerFocusConfirmation::kInterval);
  const std::vector<Case> cases = {
      {"a button", "AXButton", true, false, true, stores, 0, false, FocusMethod::notRequired, 0, 0, false},
      {"focus not settable", "AXTextField", false, false, true, stores, 0, false, FocusMethod::notRequired, 0, 0, false},
      {"already focused", "AXTextField", true, true, true, stores, 0, false, FocusMethod::notRequired, 0, 0, true},
      {"behind the person's window", "AXTextField", true, false, false, stores, 0, false, FocusMethod::notRequired, 0, 0, false},
      {"the attribute works", "AXTextArea", true, false, true, stores, 0, false, FocusMethod::accessibility, 0, 0, true},
      {"the write is ignored, the click works", "AXTextField", true, false, true, ignored, 0, false, FocusMethod::pointer, 1,
       kWindowPauses, true},
      {"the click is taken late", "AXTextField", true, false, true, ignored, 3, false, FocusMethod::pointer, 1, kWindowPauses + 3,
       true},
      {"the click is taken too late", "AXTextField", true, false, true, ignored, kWindowPauses + 1, false, FocusCase::notConfirmed, 1,
       2 * kWindowPauses, false},
      {"neither works", "AXTextField", true, false, true, ignored, std::nullopt, false, FocusCase::notConfirmed, 1, 2 * kWindowPauses,
       false},
      {"the write is refused", "AXTextField", true, false, true, refused, 0, false, FocusCase::accessibility, 0, 0, false},
      {"the focus write is unsupported", "AXTextField", true, false, true, unsupported, 0, false, FocusMethod::notRequired, 0, 0,
       false},
      {"gone before the click", "AXTextField", true, false, true, ignored, 0, true, FocusCase::observation, 0, kWindowPauses, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    SimulatedWindow w;
    if (testCase.active) {
      ASSERT_EQ(w.desktop.activateWindow(SimulatedWindow::kWindow), 0);
    }
    w.accessibility.setAttribute(w.field, "AXRole", Value::string(testCase.role));
    w.accessibility.setAttribute(w.field, "AXFocused", Value::boolean(testCase.alreadyFocused), testCase.focusSettable);
    w.accessibility.setWriteEffect(w.field, "AXFocused", testCase.write);
    const auto reader = readerOf(w);
    const MacOSComputerPageActionDirections directions;
    const auto facts = readElementFacts(w.field, reader, directions);
    ASSERT_TRUE(facts);
    if (testCase.removedBeforeClick) {
      w.childrenOf[w.window] = {w.button, w.list};
      w.accessibility.setAttribute(w.window, "AXChildren", Value::elements(w.childrenOf[w.window]));
    }
    VirtualActionPause pause(w.clock);
    SimulatedPointer pointer(w, pause, testCase.focusAfterPauses);
    const MacOSComputerTextFieldFocus focus(pointer, w.reader, pause, {}, w.desktop);
    const auto method = focus.prepare(w.field, "0/2", *facts, reader);
    EXPECT_EQ(pointer.requests.size(), testCase.clicks);
    EXPECT_EQ(pause.pauses, std::vector<std::chrono::nanoseconds>(testCase.pauses, MacOSComputerFocusConfirmation::kInterval));
    if (const auto* expected = std::get_if<FocusMethod>(&testCase.expected)) {
      ASSERT_TRUE(method) << foundation::writeJson(method.error().jsonValue()).value_or("?");
      EXPECT_EQ(*method, *expected);
    } else {
      ASSERT_FALSE(method);
      EXPECT_EQ(method.error().kind, std::get<FocusCase>(testCase.expected));
      if (testCase.removedBeforeClick) {
        ASSERT_TRUE(method.error().observation);
        EXPECT_EQ(method.error().observation->kind, ComputerInspectFailure::Case::elementUnavailable);
      }
    }
    EXPECT_EQ(reader.readBool(w.field, "AXFocused", ComputerAccessibilityAttribute::focused),
              InspectResult<std::optional<bool>>(testCase.focusedAfter));
    for (const auto& request : pointer.requests) {
      EXPECT_EQ(request.windowID, SimulatedWindow::kWindow);
      EXPECT_EQ(request.delivery, ComputerPointerDelivery::foregroundOnly);
      ASSERT_EQ(request.actions.size(), 1u);
      EXPECT_EQ(request.actions[0].kind, ComputerPointerAction::Case::click);
      ASSERT_TRUE(request.actions[0].elementTarget);
      EXPECT_EQ(request.actions[0].elementTarget->reference, "0/2");
      EXPECT_EQ(request.actions[0].elementTarget->descriptor.anchor.role, testCase.role);
    }
  }
}

// Without a way to click, a field that does not confirm the focus written to it fails unconfirmed.
TEST(TextFieldFocusTest, AFieldThatIgnoresTheFocusWriteIsUnconfirmedWithoutAClick) {
  const platform::SimulatedWriteEffect ignored = [](const Value&) { return platform::AccessibilityResult<void>{}; };
  SimulatedWindow w;
  ASSERT_EQ(w.desktop.activateWindow(SimulatedWindow::kWindow), 0);
  w.accessibility.setAttribute(w.field, "AXRole", Value::string("AXTextField"));
  w.accessibility.setAttribute(w.field, "AXFocused", Value::boolean(false), true);
  w.accessibility.setWriteEffect(w.field, "AXFocused", ignored);
  const auto reader = readerOf(w);
  const MacOSComputerPageActionDirections directions;
  const auto facts = readElementFacts(w.field, reader, directions);
  ASSERT_TRUE(facts);
  VirtualActionPause pause(w.clock);
  const MacOSComputerAccessibilityFocus focus({}, w.desktop, pause);
  const auto method = focus.prepare(w.field, "0/2", *facts, reader);
  ASSERT_FALSE(method);
  EXPECT_EQ(method.error().kind, FocusCase::notConfirmed);
}

TEST(TextFieldFocusTest, ADeadlinePassedBeforeTheClickEndsThePreparationWithoutOne) {
  SimulatedWindow w;
  ASSERT_EQ(w.desktop.activateWindow(SimulatedWindow::kWindow), 0);
  w.accessibility.setAttribute(w.field, "AXRole", Value::string("AXTextField"));
  w.accessibility.setAttribute(w.field, "AXFocused", Value::boolean(false), true);
  MacOSComputerAccessibilityReader reader;
  reader.client = &w.accessibility;
  reader.clock = &w.clock;
  reader.windowID = SimulatedWindow::kWindow;
  reader.deadline = w.clock.now() + std::chrono::seconds(10);
  const MacOSComputerPageActionDirections directions;
  const auto facts = readElementFacts(w.field, reader, directions);
  ASSERT_TRUE(facts);
  // The target takes the whole budget to answer the write, and ignores it.
  w.accessibility.setWriteEffect(w.field, "AXFocused", [&w](const Value&) {
    w.clock.advance(std::chrono::seconds(11));
    return platform::AccessibilityResult<void>{};
  });
  VirtualActionPause pause(w.clock);
  SimulatedPointer pointer(w, pause, 0);
  const MacOSComputerTextFieldFocus focus(pointer, w.reader, pause, {}, w.desktop);
  const auto method = focus.prepare(w.field, "0/2", *facts, reader);
  ASSERT_FALSE(method);
  EXPECT_EQ(method.error().kind, FocusCase::observation);
  ASSERT_TRUE(method.error().observation);
  EXPECT_EQ(method.error().observation->kind, ComputerInspectFailure::Case::deadlineExceeded);
  EXPECT_TRUE(pointer.requests.empty());
}

}  // namespace
}  // namespace wayfern
