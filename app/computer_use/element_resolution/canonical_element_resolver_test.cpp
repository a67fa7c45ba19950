// Canonical ids resolved on a simulated target: ownership by other windows and by the surface being
// read, and the deadline.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_read/testing/simulated_window_fixture.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"

namespace wayfern {
namespace {

using Value = platform::AccessibilityValue;
using InspectCase = ComputerInspectFailure::Case;

class CanonicalElementResolution : public ::testing::Test {
 protected:
  InspectResult<platform::AccessibilityElement> resolve(std::string_view id, const platform::AccessibilityElement& surface,
                                                        std::uint32_t windowID = SimulatedWindow::kWindow) {
    MacOSComputerAccessibilityReader reader;
    reader.client = &w.accessibility;
    reader.clock = &w.clock;
    reader.windowID = windowID;
    reader.deadline = deadline;
    return MacOSComputerIndexPathResolver().resolve(*ComputerAccessibilityElementID::parse(id), surface, w.target, reader);
  }

  platform::AccessibilityElement addWindow(std::uint32_t windowID) {
    w.desktop.addWindow({.windowID = windowID, .ownerProcessID = w.target, .bounds = {500, 50, 200, 200}});
    return w.accessibility.addWindowElement(w.target, windowID);
  }

  SimulatedWindow w;
  foundation::Clock::TimePoint deadline = w.clock.now() + std::chrono::seconds(5);
};

TEST_F(CanonicalElementResolution, RefusesAChildThatAnotherWindowClaims) {
  const auto palette = addWindow(78);
  // The list's second row says it is the palette's.
  w.accessibility.setAttribute(w.listRows[1], "AXWindow", Value::element(palette));
  const auto refused = resolve("0/1/1/0", w.window);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, InspectCase::elementBelongsToAnotherWindow);
  EXPECT_EQ(refused.error().elementID, "0/1/1/0");
  EXPECT_EQ(refused.error().ownerWindowID, 78u);
  EXPECT_EQ(resolve("0/1/0", w.window), w.listRows[0]);
}

TEST_F(CanonicalElementResolution, ASheetsElementsBelongToTheSheetThoughTheyNameItsWindow) {
  // The sheet is read as window 79; it and its elements name the window it is attached to.
  auto sheet = w.addChild(w.window, "AXSheet", {150, 60, 300, 200});
  w.accessibility.setAttribute(sheet, "AXParent", Value::element(w.window));
  const auto confirm = w.addChild(sheet, "AXButton", {160, 200, 80, 20});
  w.accessibility.setAttribute(confirm, "AXParent", Value::element(sheet));
  EXPECT_EQ(resolve("0/0", sheet, 79), confirm);

  // Read as a popover attached elsewhere, the same element is the other window's.
  w.accessibility.setAttribute(sheet, "AXRole", Value::string("AXPopover"));
  const auto elsewhere = addWindow(80);
  w.accessibility.setAttribute(sheet, "AXWindow", Value::element(elsewhere));
  const auto refused = resolve("0/0", sheet, 79);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, InspectCase::elementBelongsToAnotherWindow);
  EXPECT_EQ(refused.error().ownerWindowID, SimulatedWindow::kWindow);
}

TEST_F(CanonicalElementResolution, FailsWhenTheDeadlineHasPassedBeforeTheFirstChild) {
  deadline = w.clock.now();
  const auto late = resolve("0/1", w.window);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, InspectCase::deadlineExceeded);
  EXPECT_EQ(resolve("0", w.window), w.window);
}

TEST_F(CanonicalElementResolution, APositionPastTheLastChildIsUnavailable) {
  for (int extra = 0; extra < 2; ++extra) w.addChild(w.window, "AXButton", {110, 200 + 20.0 * extra, 80, 20});
  ASSERT_TRUE(resolve("0/4", w.window));
  const auto missing = resolve("0/5", w.window);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, InspectCase::elementUnavailable);
  EXPECT_EQ(missing.error().elementID, "0/5");
}

}  // namespace
}  // namespace wayfern
