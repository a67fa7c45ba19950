// The XTest keyboard's keys as the server takes them, on a display of the test's own: each with the
// owners of the focused and the active window at that moment.
#include "platform/desktop/x11/x11_key_receipts.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <iostream>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

constexpr std::uint8_t kKeycodeOfA = 38;

class X11KeyReceiptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto faking = XcbConnection::open(session_->displayName());
    ASSERT_TRUE(faking) << faking.error().describe();
    faking_ = std::move(*faking);
  }

  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  void openReceipts() {
    auto receipts = X11KeyReceipts::open(session_->displayName(), 5s);
    ASSERT_TRUE(receipts) << receipts.error().describe();
    receipts_ = std::move(*receipts);
  }

  // Sent and acknowledged by the server before it returns.
  void key(std::uint8_t type) {
    xcb_test_fake_input(faking_->raw(), type, kKeycodeOfA, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    ASSERT_TRUE(faking_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(faking_->raw()), std::chrono::steady_clock::now() + kWaitLimit));
  }

  // Every routing taken until `count` came or the wait's limit passed.
  std::vector<X11KeyRouting> takeUntil(std::size_t count) {
    std::vector<X11KeyRouting> taken;
    posted_.runUntil([&] {
      auto more = receipts_->take();
      EXPECT_TRUE(more);
      if (more) taken.insert(taken.end(), more->begin(), more->end());
      return taken.size() >= count;
    }, kWaitLimit);
    return taken;
  }

  // The target's window opened and holding the focus, watched by the receipts.
  void openTargetWithTheFocus() {
    auto target = testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
    const auto window = target_->openWindow("main", "Receipts");
    ASSERT_TRUE(window) << window.error();
    window_ = *window;
    openReceipts();
    ASSERT_FALSE(HasFatalFailure());
    toTarget_ = {target_->processID(), target_->processID()};
    ASSERT_TRUE(posted_.runUntil([&] { return receipts_->routing() == toTarget_; }, kWaitLimit))
        << "the new window never took the focus";
  }

  std::unique_ptr<testing::DesktopSession> session_;
  std::unique_ptr<XcbConnection> faking_;
  std::unique_ptr<X11KeyReceipts> receipts_;
  testing::PostedWork posted_;
  std::unique_ptr<testing::DesktopTargetProgram> target_;
  std::uint32_t window_ = 0;
  X11KeyRouting toTarget_;
};

TEST_F(X11KeyReceiptsTest, EachFakedKeyIsTakenWithTheFocusedAndTheActiveWindowsOwners) {
  openTargetWithTheFocus();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(receipts_->drain());

  key(XCB_KEY_PRESS);
  key(XCB_KEY_RELEASE);
  EXPECT_EQ(takeUntil(2), (std::vector<X11KeyRouting>{toTarget_, toTarget_}));

  // Keys given to no window: the focus names no process; the window manager still holds the target active.
  xcb_set_input_focus(faking_->raw(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
  key(XCB_KEY_PRESS);
  key(XCB_KEY_RELEASE);
  const auto unfocused = takeUntil(2);
  ASSERT_EQ(unfocused.size(), 2u);
  EXPECT_EQ(unfocused.front(), (X11KeyRouting{target_->processID(), 0}));
  EXPECT_TRUE(receipts_->take().value_or(std::vector<X11KeyRouting>{toTarget_}).empty()) << "a key was taken twice";
}

// The active window of another client than the focused one's: each owner is named for its own window,
// also when the routing is read again and once the active window is the target's again.
TEST_F(X11KeyReceiptsTest, TheFocusedAndTheActiveWindowsOwnersAreToldApart) {
  openTargetWithTheFocus();
  ASSERT_FALSE(HasFatalFailure());

  // The window manager writes the active window only when it moves the focus itself, so a window of
  // this process named active stays so while the focus stays with the target.
  const xcb_window_t own = xcb_generate_id(faking_->raw());
  xcb_create_window(faking_->raw(), XCB_COPY_FROM_PARENT, own, faking_->root(), 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const auto nameActive = [&](xcb_window_t active) {
    xcb_change_property(faking_->raw(), XCB_PROP_MODE_REPLACE, faking_->root(), faking_->atoms().netActiveWindow,
                        XCB_ATOM_WINDOW, 32, 1, &active);
    return faking_
        ->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(faking_->raw()), std::chrono::steady_clock::now() + kWaitLimit)
        .has_value();
  };
  ASSERT_TRUE(nameActive(own));
  const X11KeyRouting toThisProcess{static_cast<std::int32_t>(getpid()), target_->processID()};
  EXPECT_EQ(receipts_->routing(), toThisProcess);
  EXPECT_EQ(receipts_->routing(), toThisProcess) << "read again with nothing moved";
  ASSERT_TRUE(nameActive(window_));
  EXPECT_EQ(receipts_->routing(), toTarget_) << "the target active again";
}

}  // namespace
}  // namespace platform
