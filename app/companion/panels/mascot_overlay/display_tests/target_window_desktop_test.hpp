#pragma once
// The fixture of the display tests of a companion panel beside its target: the suite's overlay desktop,
// the desktop target program's window shown and active, the desktop layer that reads the frontmost
// application, presses through xdotool. A test's TearDown releases its panels, then calls this one's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/overlay_desktop_test.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::testing {

class TargetWindowDesktopTest : public OverlayDesktopTest {
 protected:
  void SetUp() override {
    OverlayDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    targetWindow_ = target_->openWindow("target", "Companion target").value_or(0);
    ASSERT_NE(targetWindow_, 0u);
    ASSERT_TRUE(pumpUntil([&] { return server().activeWindow() == targetWindow_; }))
        << "the window manager did not activate the target";
    auto desktop = platform::X11Desktop::open(
        {desktop_.session->displayName(), std::chrono::seconds(2), posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    applications_ = std::move(*desktop);
    ASSERT_EQ(applications_->frontmostApplicationProcessID(), target_->processID());
  }
  void TearDown() override {
    applications_.reset();
    target_.reset();
    pumpFor(std::chrono::milliseconds(100));
    if (HasFailure()) std::cerr << desktop_.session->logs();
  }

  ServerView& server() { return *desktop_.server; }
  double screenHeight() { return server().screenHeight(); }
  // A frame on the root (top-left) as a bottom-left global one.
  AppKitGlobalRect globalFrameOf(const ScreenFrame& frame) {
    return {{double(frame.x), screenHeight() - frame.y - frame.height, double(frame.width), double(frame.height)}};
  }
  bool press(int x, int y) {
    const bool pressed = pressAt(*desktop_.session, x, y, 1);
    pumpFor(std::chrono::milliseconds(300));
    return pressed;
  }
  // Presses the primary button at (x, y), moves by (dx, dy) and releases there.
  bool drag(int x, int y, int dx, int dy) {
    const bool dragged = runOnDesktop(*desktop_.session, "/usr/bin/xdotool",
                                      {"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "sleep", "0.1",
                                       "mousemove", std::to_string(x + dx), std::to_string(y + dy), "sleep", "0.1",
                                       "mouseup", "1"});
    pumpFor(std::chrono::milliseconds(300));
    return dragged;
  }
  // The frontmost application as the desktop layer reads it.
  std::optional<std::int32_t> frontmostApplication() {
    posted_.runUntil([] { return false; }, std::chrono::milliseconds(50));
    return applications_->frontmostApplicationProcessID();
  }

  std::uint32_t targetWindow_ = 0;
  platform::testing::PostedWork posted_;
  std::shared_ptr<platform::X11Desktop> applications_;
};

}  // namespace wayfern::testing
