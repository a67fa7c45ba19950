// End to end on a display of the test's own (Xvfb + openbox): background focus for the GTK desktop
// target while the person's window stays in front. A lease that asks for the focus click fails
// `frameworkUnavailable` (X11 has no window-addressed click a GTK 4 window takes) and posts nothing; a
// lease without it posts the synthetic activation and ends cleanly with the person's window still in
// front; and the clicks the server can send to the window behind do not reach its widgets.
#include <xcb/xcb.h>

#include <sstream>

#include "app/computer_use/focus_control/synthetic_focus_lease_controller.hpp"
#include "app/computer_use/input/background/testing/background_desktop_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
class SyntheticFocusOnTheDesktop : public BackgroundDesktopFixture {
 protected:
  void SetUp() override {
    BackgroundDesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    const auto opened = target_->command("open-controls controls Target controls");
    ASSERT_TRUE(opened) << opened.error();
    std::istringstream words(*opened);
    std::string ok;
    std::string verb;
    std::string name;
    words >> ok >> verb >> name >> targetWindow_;
    ASSERT_NE(targetWindow_, 0u) << *opened;
    controller_.emplace(MacOSComputerSyntheticFocusControllerParts{io_.get_executor(), clock_, blocking_, *desktop_,
                                                                  *desktop_, *input_, *input_, desktop_.get()});
    startRunning();
  }
  void TearDown() override {
    stopRunning();
    controller_.reset();
    BackgroundDesktopFixture::TearDown();
  }

  // Global top-left screen rectangle of a control, once laid out.
  platform::DesktopRect controlBounds(const std::string& control) {
    platform::DesktopRect rect;
    EXPECT_TRUE(posted_.runUntil([&] {
      std::istringstream words(target_->command("bounds controls " + control).value_or(""));
      std::string ok;
      words >> ok >> rect.x >> rect.y >> rect.width >> rect.height;
      return ok == "ok" && rect.width > 0;
    })) << control << " was never laid out";
    return rect;
  }
  // Where the client window's top-left lies on the screen.
  platform::DesktopPoint clientOrigin() {
    auto connection = platform::XcbConnection::open(session_->displayName());
    EXPECT_TRUE(connection);
    if (!connection) return {};
    auto& opened = **connection;
    auto reply = opened.reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(opened.raw(), targetWindow_, opened.root(), 0, 0),
        std::chrono::steady_clock::now() + kWaitLimit);
    EXPECT_TRUE(reply);
    return reply ? platform::DesktopPoint{static_cast<double>((*reply)->dst_x), static_cast<double>((*reply)->dst_y)}
                 : platform::DesktopPoint{};
  }
  std::string state() { return target_->command("state controls").value_or("no answer"); }

  std::uint32_t targetWindow_ = 0;
  std::optional<MacOSComputerSyntheticFocusLeaseController> controller_;
};

TEST_F(SyntheticFocusOnTheDesktop, BackgroundClickFailsTypedAndNothingReachesTheWindow) {
  const auto entry = controlBounds("entry");
  const auto slider = controlBounds("slider");
  const auto before = state();
  // Once the target has laid its window out.
  bringPersonToFront(targetWindow_);
  if (HasFatalFailure()) return;

  const auto withClick = run(controller_->leaseForProcess(target_->processID(), targetWindow_, true, {}));
  ASSERT_FALSE(withClick) << "in front: " << withClick->focusStealPreventionLease->wasAlreadyFrontmost << " frontmost "
                          << desktop_->frontmostApplicationProcessID().value_or(0) << " target " << target_->processID();
  EXPECT_EQ(withClick.error().kind, ComputerScrollWindowRoutingFailure::Case::frameworkUnavailable);

  const auto lease = run(controller_->leaseForProcess(target_->processID(), targetWindow_, false, {}));
  ASSERT_TRUE(lease) << lease.error().describe();
  ASSERT_TRUE(run(controller_->validateLease(*lease)));
  // What the server can send the window behind: a double click on the first word, a click far along
  // the slider. A toolkit that took them would select "alpha" and move the slider.
  const auto origin = clientOrigin();
  const platform::DesktopPoint word{entry.x + 16, entry.y + entry.height / 2};
  const platform::DesktopPoint along{slider.x + slider.width * 0.8, slider.y + slider.height / 2};
  for (const auto point : {word, word, along}) {
    input_->postFocusClick(target_->processID(), targetWindow_, point, {point.x - origin.x, point.y - origin.y});
  }
  EXPECT_FALSE(posted_.runUntil([&] { return state() != before; }, std::chrono::milliseconds(750)))
      << "a sent click reached the window: " << state();

  EXPECT_TRUE(run(controller_->releaseLease(*lease)));
  EXPECT_EQ(desktop_->activeWindow(), personWindow_);
  EXPECT_EQ(desktop_->frontmostApplicationProcessID(), person_->processID());
}

}  // namespace
}  // namespace wayfern
