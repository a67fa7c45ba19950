// The XTest keyboard's keys as the server takes them, on a display of the test's own: each with the
// owners of the focused and the active window at that moment.
#include "platform/desktop/x11/x11_key_receipts.hpp"

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <iostream>

#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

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
    ASSERT_TRUE(faking_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(faking_->raw()), std::chrono::steady_clock::now() + 5s));
  }

  // Every routing taken until `count` came or 5 s passed.
  std::vector<X11KeyRouting> takeUntil(std::size_t count) {
    std::vector<X11KeyRouting> taken;
    posted_.runUntil([&] {
      auto more = receipts_->take();
      EXPECT_TRUE(more);
      if (more) taken.insert(taken.end(), more->begin(), more->end());
      return taken.size() >= count;
    }, 5s);
    return taken;
  }

  std::unique_ptr<testing::DesktopSession> session_;
  std::unique_ptr<XcbConnection> faking_;
  std::unique_ptr<X11KeyReceipts> receipts_;
  testing::PostedWork posted_;
};

TEST_F(X11KeyReceiptsTest, EachFakedKeyIsTakenWithTheFocusedAndTheActiveWindowsOwners) {
  auto target = testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(target) << target.error();
  const auto window = (*target)->openWindow("main", "Receipts");
  ASSERT_TRUE(window) << window.error();
  openReceipts();
  ASSERT_FALSE(HasFatalFailure());
  const X11KeyRouting toTarget{(*target)->processID(), (*target)->processID()};
  ASSERT_TRUE(posted_.runUntil([&] { return receipts_->routing() == toTarget; }, 10s)) << "the new window never took the focus";
  ASSERT_TRUE(receipts_->drain());

  key(XCB_KEY_PRESS);
  key(XCB_KEY_RELEASE);
  EXPECT_EQ(takeUntil(2), (std::vector<X11KeyRouting>{toTarget, toTarget}));

  // Keys given to no window: the focus names no process; the window manager still holds the target active.
  xcb_set_input_focus(faking_->raw(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
  key(XCB_KEY_PRESS);
  key(XCB_KEY_RELEASE);
  const auto unfocused = takeUntil(2);
  ASSERT_EQ(unfocused.size(), 2u);
  EXPECT_EQ(unfocused.front(), (X11KeyRouting{(*target)->processID(), 0}));
  EXPECT_TRUE(receipts_->take().value_or(std::vector<X11KeyRouting>{toTarget}).empty()) << "a key was taken twice";
}

}  // namespace
}  // namespace platform
