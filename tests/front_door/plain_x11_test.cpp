// xcalc, a plain X11 program that shows nothing to assistive technology, with the companion opened
// beside it from the home window: the panel opens beside xcalc and keeps to it as a person moves it,
// and a program the person asks for from the panel works xcalc by capture and pointer input alone.
// Checked on xcalc itself: the number its display holds, cut to the primary selection by a click on the
// display as a person copies it.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

// xcalc's keys, by row and column of the grid it stretches over its window: 5 keys a row, 11 rows below
// its display, their centres at fixed fractions of the window's width and height.
constexpr std::string_view kPressingSevenTimesSix = R"js(
const w = await windowTitled('Calculator');
await w.screenshot({ emit: false });
const bounds = (await computer.listWindows({ emit: false })).windows.find((window) => window.title === 'Calculator').bounds;
const key = (row, column) => ({ x: Math.round(bounds.width * (0.098 + 0.1796 * column)), y: Math.round(bounds.height * (0.222 + 0.0732 * row)) });
for (const [row, column] of [[7, 1], [7, 4], [8, 3], [10, 4]]) {
  await w.click(key(row, column));
  await pause(150);
}
emit('Pressed 7 * 6 =');
)js";

class PlainX11ThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({{"multiply", std::string(kPressingSevenTimesSix)}}); }

  std::unique_ptr<DebianApplication> startCalculator() {
    auto calculator = startApplication("/usr/bin/xcalc", {});
    if (!calculator || calculator->window() == 0) return nullptr;
    place(calculator->window(), 860, 160, 400, 440);
    return calculator;
  }
  // What xcalc's display holds: a click on it cuts its number to the primary selection.
  std::string displayedNumber(std::uint32_t window) const {
    std::string number;
    wayfern::testing::pumpUntil(
        [&] {
          // The display's digits, some 18 px into the window's 440 below the frame's title bar.
          const auto frame = outerFrameOf(window);
          if (!frame || !clickAt(frame->x + frame->width * 3 / 5, frame->y + frame->height - 440 + 18)) return false;
          const auto printed = wayfern::testing::outputOnDesktop(*session_, "/usr/bin/xclip", {"-o", "-selection", "primary"});
          number = printed.value_or("");
          return !number.empty();
        },
        10s);
    return number;
  }
};

TEST_F(PlainX11ThroughTheFrontDoor, OpenPutsTheCompanionBesideXcalcAndItKeepsToItWhenMoved) {
  const auto calculator = startCalculator();
  ASSERT_TRUE(calculator);
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(calculator->window()));
  // Where the companion made its room, the window dragged further left: the panel follows.
  const auto opened = *outerFrameOf(calculator->window());
  ASSERT_NO_FATAL_FAILURE(place(calculator->window(), opened.x - 200, opened.y + 40, opened.width, opened.height));
  std::optional<ScreenFrame> panel;
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return panelBeside(calculator->window(), &panel); }))
      << "the panel " << panel.value_or(ScreenFrame{}) << " stayed behind xcalc at "
      << outerFrameOf(calculator->window()).value_or(ScreenFrame{});
}

TEST_F(PlainX11ThroughTheFrontDoor, AProgramPressesXcalcsKeysByPointer) {
  const auto calculator = startCalculator();
  ASSERT_TRUE(calculator);
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(calculator->window()));
  const std::string answer = ask("Multiply seven by six in the calculator");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  EXPECT_EQ(displayedNumber(calculator->window()), "42");
}

}  // namespace
}  // namespace wayfern::front_door
