// The display tests' mousepad on a desktop of its own (Xvfb, openbox): each start opens the same window,
// whatever window state the session's settings hold from an earlier mousepad.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

class DebianEditorDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { testing::endOverlayDesktop(desktop_); }
  static inline testing::OverlayDesktop desktop_;
};

// What a mousepad maximised when a test ended leaves in the session's settings, the programs' shared key
// file in the session's home.
TEST_F(DebianEditorDisplayTest, AMaximisedWindowKeptInTheSessionsSettingsIsNotWhereTheNextStartOpens) {
  const auto settings = desktop_.session->directory() / "home" / ".config" / "glib-2.0" / "settings" / "keyfile";
  std::filesystem::create_directories(settings.parent_path());
  foundation::testing::writeTestFile(settings, "[org/xfce/mousepad/state/window]\nwidth=640\nheight=480\nmaximized=true\n");
  testing::DebianEditor editor;
  editor.start(desktop_);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const testing::ServerView& server = *desktop_.server;
  const auto states = server.cardinals(editor.window(), "_NET_WM_STATE");
  EXPECT_EQ(std::ranges::count(states, server.atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 0) << "mousepad opened maximised";
  EXPECT_EQ(std::ranges::count(states, server.atom("_NET_WM_STATE_MAXIMIZED_VERT")), 0) << "mousepad opened maximised";
}

}  // namespace
}  // namespace wayfern
