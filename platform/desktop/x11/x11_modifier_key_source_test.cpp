// The X11 modifier key source on a display of the test's own, with keys pressed through XTest as a
// keyboard would press them.
#include "platform/desktop/x11/x11_modifier_key_source.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <iostream>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
namespace flag = modifier_flag;

// The keycodes of the server's standard keyboard.
constexpr std::uint8_t kLeftAlt = 64, kRightAlt = 108, kLeftSuper = 133, kRightSuper = 134, kLeftShift = 50,
                       kLetterA = 38;

class X11DesktopModifierKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto keyboard = XcbConnection::open(session_->displayName());
    ASSERT_TRUE(keyboard) << keyboard.error().describe();
    keyboard_ = std::move(*keyboard);
  }
  void TearDown() override {
    source_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  void openSource() {
    auto source = X11ModifierKeySource::open(session_->displayName(), 2s, posted_.poster());
    ASSERT_TRUE(source) << source.error().describe();
    source_ = std::move(*source);
  }

  // Sent and acknowledged by the server before it returns.
  void key(std::uint8_t keycode, bool down) {
    xcb_test_fake_input(keyboard_->raw(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE,
                        0, 0, 0);
    ASSERT_TRUE(keyboard_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(keyboard_->raw()),
                                                              std::chrono::steady_clock::now() + kWaitLimit));
  }

  std::unique_ptr<testing::DesktopSession> session_;
  std::unique_ptr<XcbConnection> keyboard_;
  testing::PostedWork posted_;
  std::unique_ptr<X11ModifierKeySource> source_;
};

TEST_F(X11DesktopModifierKeysTest, ATapHearsEachChangeOfTheWordAndNothingOfOtherKeys) {
  openSource();
  EXPECT_EQ(source_->combinedFlags(), 0u);
  std::vector<ModifierKeyTapEvent> events;
  auto tap = source_->createTap([&](const ModifierKeyTapEvent& event) { events.push_back(event); });
  ASSERT_TRUE(tap);
  key(kLeftAlt, true);  // before the tap is enabled: not heard, but in the word
  ASSERT_TRUE(posted_.runUntil([&] { return source_->combinedFlags() != 0; }));
  EXPECT_EQ(source_->combinedFlags(), flag::leftOption | flag::option);
  ASSERT_TRUE((*tap)->enable());

  key(kLetterA, true);
  key(kLetterA, false);
  key(kRightAlt, true);
  key(kLeftSuper, true);
  key(kLeftAlt, false);
  key(kRightAlt, false);
  key(kLeftSuper, false);
  ASSERT_TRUE(posted_.runUntil([&] { return events.size() >= 5; })) << events.size();
  posted_.runUntil([] { return false; }, 200ms);
  using Kind = ModifierKeyTapEvent::Kind;
  const std::vector<ModifierKeyTapEvent> expected{
      {Kind::flagsChanged, flag::leftOption | flag::rightOption | flag::option},
      {Kind::flagsChanged, flag::leftOption | flag::rightOption | flag::option | flag::leftCommand | flag::command},
      {Kind::flagsChanged, flag::rightOption | flag::option | flag::leftCommand | flag::command},
      {Kind::flagsChanged, flag::leftCommand | flag::command},
      {Kind::flagsChanged, 0},
  };
  EXPECT_EQ(events, expected);

  tap->reset();
  key(kRightSuper, true);
  posted_.runUntil([] { return false; }, 200ms);
  EXPECT_EQ(events.size(), expected.size()) << "a destroyed tap hears nothing more";
  EXPECT_EQ(source_->combinedFlags(), flag::rightCommand | flag::command);
}

TEST_F(X11DesktopModifierKeysTest, KeysAlreadyDownAtOpenAreInTheFirstWord) {
  key(kLeftShift, true);
  openSource();
  EXPECT_EQ(source_->combinedFlags(), flag::leftShift | flag::shift);
  key(kLeftShift, false);
  EXPECT_TRUE(posted_.runUntil([&] { return source_->combinedFlags() == 0; }));
}

TEST_F(X11DesktopModifierKeysTest, ALostDisplayTurnsTheTapOffAndSaysSo) {
  openSource();
  std::vector<ModifierKeyTapEvent> events;
  auto tap = source_->createTap([&](const ModifierKeyTapEvent& event) { events.push_back(event); });
  ASSERT_TRUE(tap);
  ASSERT_TRUE((*tap)->enable());
  keyboard_.reset();
  session_->killDisplayServer();
  ASSERT_TRUE(posted_.runUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<ModifierKeyTapEvent>{{ModifierKeyTapEvent::Kind::disabledByTimeout, 0}}));
  EXPECT_FALSE((*tap)->isEnabled());
  EXPECT_FALSE((*tap)->enable());
  EXPECT_EQ(source_->createTap([](const ModifierKeyTapEvent&) {}).error(), ModifierKeyTapFailure::unavailable);
}

TEST(X11DesktopModifierKeysOpen, ADisplayWithoutAServerIsATypedFailure) {
  testing::PostedWork posted;
  auto source = X11ModifierKeySource::open(":98765", 1s, posted.poster());
  ASSERT_FALSE(source);
}

}  // namespace
}  // namespace platform
