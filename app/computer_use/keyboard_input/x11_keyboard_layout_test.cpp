// The keyboard layout as the X server holds it, on a display of the test's own switched between
// layouts with setxkbmap, as a person's desktop would switch them.
#include "app/computer_use/keyboard_input/x11_keyboard_layout.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/keyboard_input/keyboard_event_factory.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
struct LayoutCase {
  std::string layout;
  char16_t character;
  std::optional<MacOSComputerKeyboardPhysicalUnit> expected;
};

TEST(X11KeyboardLayoutOnTheDesktopTest, EachLayoutTypesItsOwnCharacters) {
  auto session = platform::testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  auto connection = platform::XcbConnection::open((*session)->displayName());
  ASSERT_TRUE(connection);
  const auto deadline = [] { return std::chrono::steady_clock::now() + kWaitLimit; };
  ASSERT_TRUE(MacOSComputerX11KeyboardLayout::useExtension(**connection, deadline()));
  constexpr auto shift = keyboard_flags::shift;
  constexpr auto option = keyboard_flags::option;
  const std::vector<LayoutCase> cases = {
      {"us", u'a', MacOSComputerKeyboardPhysicalUnit{0, 0, {u'a'}}},
      {"us", u'B', MacOSComputerKeyboardPhysicalUnit{11, shift, {u'B'}}},
      {"us", u'\n', MacOSComputerKeyboardPhysicalUnit{36, 0, {u'\r'}}},
      {"us", u'@', MacOSComputerKeyboardPhysicalUnit{19, shift, {u'@'}}},
      {"us", u'ж', std::nullopt},
      {"de", u'z', MacOSComputerKeyboardPhysicalUnit{16, 0, {u'z'}}},
      {"de", u'ß', MacOSComputerKeyboardPhysicalUnit{27, 0, {u'ß'}}},
      {"de", u'@', MacOSComputerKeyboardPhysicalUnit{12, option, {u'@'}}},
      {"ru", u'ж', MacOSComputerKeyboardPhysicalUnit{41, 0, {u'ж'}}},
      {"ru", u'Я', MacOSComputerKeyboardPhysicalUnit{6, shift, {u'Я'}}},
      {"ru", u'a', std::nullopt},
  };
  std::string current;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.layout + " " + std::to_string(static_cast<int>(testCase.character)));
    if (testCase.layout != current) {
      auto run = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/setxkbmap"),
                                               {"-display", (*session)->displayName(), testCase.layout},
                                               (*session)->clientEnvironment());
      ASSERT_TRUE(run);
      ASSERT_EQ(run->waitForExit(kWaitLimit).value_or(std::nullopt),
                (std::optional<platform::ChildTermination>({platform::ChildTermination::Kind::exited, 0})));
      current = testCase.layout;
    }
    const auto layout = MacOSComputerX11KeyboardLayout::read(**connection, deadline());
    ASSERT_TRUE(layout) << layout.error();
    EXPECT_EQ(layout->layoutKey(testCase.character), testCase.expected);
    EXPECT_NE(layout->shiftKeycode(), 0);
    EXPECT_FALSE(layout->spareKeycodes().empty());
  }
}

}  // namespace
}  // namespace wayfern
