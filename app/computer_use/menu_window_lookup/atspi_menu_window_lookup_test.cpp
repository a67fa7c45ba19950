// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the desktop
// target's menu, opened from its menu button, is a window of its own that the lookup binds to the
// menu's element.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/menu_window_lookup/menu_window_lookup.hpp"
#include "platform/desktop/record_value.hpp"

namespace wayfern {
namespace {

using AtspiMenuWindowLookupTest = AtspiReaderFixture;

// The target's popup window: the override-redirect one (layer 101) of its process with an area.
std::optional<MacOSComputerTargetWindowRecord> popupWindow(platform::WindowListQueries& windows, std::int32_t processID) {
  for (const auto& record : windows.copyOnScreenWindowList().value_or(platform::WindowRecordList{})) {
    const auto* number = record.find(platform::window_record_key::windowNumber);
    const auto* owner = record.find(platform::window_record_key::ownerPID);
    const auto* layer = record.find(platform::window_record_key::layer);
    const auto* bounds = record.find(platform::window_record_key::bounds);
    if (number == nullptr || owner == nullptr || layer == nullptr || bounds == nullptr) continue;
    const auto frame = platform::rectFromBoundsRecord(*bounds);
    if (owner->integerValue() != processID || layer->integerValue() != 101 || !frame || frame->width < 10) continue;
    return MacOSComputerTargetWindowRecord{static_cast<std::uint32_t>(number->integerValue().value_or(0)), processID, *frame,
                                            ComputerRelatedWindowKind::menu};
  }
  return std::nullopt;
}

TEST_F(AtspiMenuWindowLookupTest, TheOpenMenuIsTheMenuWindowsElement) {
  const auto button = find("AXButton", std::nullopt, "Menu");
  ASSERT_TRUE(button);
  click(*button);
  std::optional<MacOSComputerTargetWindowRecord> menuWindow;
  ASSERT_TRUE(posted_.runUntil([&] { return (menuWindow = popupWindow(*desktop_, target_->processID())).has_value(); }))
      << "the menu never showed";
  // The menu's window maps before its element reaches the accessibility tree. Should the backend place
  // the menu on its toplevel window instead of its own, no frame could cover the menu window.
  std::optional<platform::AccessibilityElement> shown;
  ASSERT_TRUE(posted_.runUntil([&] { return (shown = find("AXMenu")).has_value(); })) << "the menu is not in the tree";
  const auto shownFrame = reader(false).readFrameRequired(*shown);
  ASSERT_TRUE(shownFrame);
  if (shownFrame->intersection(menuWindow->bounds).width == 0) {
    GTEST_SKIP() << "the accessibility backend gives the menu the frame (" << shownFrame->x << ", " << shownFrame->y
                 << ") instead of its window's (" << menuWindow->bounds.x << ", " << menuWindow->bounds.y << ")";
  }
  // The lookup finds the elements at its points by walking the application's frames (the client has no
  // hit test yet), which takes seconds on a loaded machine.
  const MacOSComputerMenuWindowLookup lookup(*client_, clock_);
  const auto menu = lookup.matchWindowElement(client_->applicationElement(target_->processID()), *menuWindow,
                                              clock_.now() + std::chrono::seconds(20));
  ASSERT_TRUE(menu) << ::testing::PrintToString(menu.error());
  EXPECT_EQ(client_->copyAttributeValue(*menu, "AXRole"), platform::AccessibilityValue::string("AXMenu"));
}

}  // namespace
}  // namespace wayfern
