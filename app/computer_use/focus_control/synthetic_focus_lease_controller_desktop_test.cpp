// End to end on a display of the test's own (Xvfb + openbox): background focus for the GTK desktop
// target while the person's window stays in front. A lease that asks for the focus click fails
// `frameworkUnavailable` (X11 has no window-addressed click a GTK 4 window takes) and posts nothing; a
// lease without it posts the synthetic activation and ends cleanly with the person's window still in
// front; and the clicks the server can send to the window behind do not reach its widgets.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/computer_use/focus_control/synthetic_focus_lease_controller.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_session_input.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

class SyntheticFocusOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open({session_->displayName(), std::chrono::seconds(2), posted_.poster(),
                                               nullptr, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto input = platform::X11SessionInput::open(session_->displayName(), std::chrono::seconds(2));
    ASSERT_TRUE(input) << input.error().describe();
    input_ = std::move(*input);
    for (auto* program : {&person_, &target_}) {
      auto started = platform::testing::DesktopTargetProgram::start(*session_);
      ASSERT_TRUE(started) << started.error();
      *program = std::move(*started);
    }
    auto personWindow = person_->openWindow("main", "Person");
    ASSERT_TRUE(personWindow) << personWindow.error();
    personWindow_ = *personWindow;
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
    runner_ = std::jthread([this] { io_.run(); });
    // The window manager gives a new window the focus once it is mapped, and may turn down an activation
    // that comes before.
    posted_.runUntil([&] { return desktop_->activeWindow() == targetWindow_; }, std::chrono::seconds(3));
    const auto personInFront = [&] {
      return desktop_->activeWindow() == personWindow_ && desktop_->frontmostApplicationProcessID() == person_->processID();
    };
    for (int attempt = 0; attempt < 3 && !personInFront(); ++attempt) {
      ASSERT_EQ(desktop_->activateWindow(personWindow_), 0);
      posted_.runUntil(personInFront, std::chrono::seconds(3));
    }
    ASSERT_TRUE(personInFront()) << "the person's window never came to the front: active "
                                 << desktop_->activeWindow().value_or(0) << " person " << personWindow_ << " target "
                                 << targetWindow_ << " frontmost " << desktop_->frontmostApplicationProcessID().value_or(0);
  }
  void TearDown() override {
    work_.reset();
    if (runner_.joinable()) runner_.join();
    controller_.reset();
    target_.reset();
    person_.reset();
    input_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  template <typename T>
  T run(boost::asio::awaitable<T> call) {
    auto future = boost::asio::co_spawn(io_, std::move(call), boost::asio::use_future);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the call never ended";
    return future.get();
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
        std::chrono::steady_clock::now() + std::chrono::seconds(2));
    EXPECT_TRUE(reply);
    return reply ? platform::DesktopPoint{static_cast<double>((*reply)->dst_x), static_cast<double>((*reply)->dst_y)}
                 : platform::DesktopPoint{};
  }
  std::string state() { return target_->command("state controls").value_or("no answer"); }

  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::X11SessionInput> input_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> person_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::uint32_t personWindow_ = 0;
  std::uint32_t targetWindow_ = 0;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{2};
  std::optional<MacOSComputerSyntheticFocusLeaseController> controller_;
  std::jthread runner_;
};

TEST_F(SyntheticFocusOnTheDesktop, BackgroundClickFailsTypedAndNothingReachesTheWindow) {
  const auto entry = controlBounds("entry");
  const auto slider = controlBounds("slider");
  const auto frame = desktop_->copyWindowRecords(targetWindow_);
  ASSERT_TRUE(frame && !frame->empty());
  const auto before = state();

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
