#pragma once
// The fixture of our panels' display tests: the suite's overlay desktop, and a fresh desktop target
// program on it for each test. A test's own SetUp calls this one first and stops on its fatal failure.
#include <gtest/gtest.h>

#include <memory>

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern::testing {

class OverlayDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { endOverlayDesktop(desktop_); }

  void SetUp() override {
    ASSERT_NE(desktop_.session, nullptr);
    auto target = platform::testing::DesktopTargetProgram::start(*desktop_.session);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
  }

  static inline OverlayDesktop desktop_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
};

}  // namespace wayfern::testing
