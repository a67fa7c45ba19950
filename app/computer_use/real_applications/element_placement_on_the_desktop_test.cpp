// Where the elements of a Debian application's window lie: a GTK 3 window measures its extents with
// the window manager's frame and places its elements from its own top-left corner inside it, so a
// click on an element found by inspection lands on that element.
#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
TEST_F(RealApplicationOnTheDesktopTest, AClickOnAMenuOfADecoratedGtk3WindowOpensIt) {
  const auto window = launch("/usr/bin/mousepad");
  ASSERT_FALSE(HasFatalFailure());
  const auto clicked = clickInTheForeground(window, "File menu");
  ASSERT_NE(emittedText(clicked, "clicked"), "null") << joined(clicked);
  // The menu opens in a window of its own, above the editor's.
  const auto menuShows = [&] {
    const auto records = MacOSComputerWindowRecord::listWindows(*desktop_, window.processID, true);
    return records && std::ranges::any_of(*records, [](const MacOSComputerWindowRecord& record) {
             return record.isOnScreen && record.layer == platform::kPopUpMenuWindowLevel;
           });
  };
  EXPECT_TRUE(posted_.runUntil(menuShows, kWaitLimit)) << "the click missed the menu: " << joined(clicked);
}

}  // namespace
}  // namespace wayfern
