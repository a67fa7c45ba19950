// Our own GTK windows as a companion's target on a desktop of their own (Xvfb, openbox), with the
// desktop target program as another application: which windows count as ours, frames read back after
// the window manager moved or resized them, the screen rule, and the main window before and after an
// activation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "app/owned_windows/owned_panel.hpp"
#include "app/companion/target_window/gtk/gtk_companion_local_target_windows.hpp"

#include <gdk/x11/gdkx.h>

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/overlay_desktop_test.hpp"

namespace local_target_windows_display_tests {
namespace {

using namespace std::chrono_literals;
using namespace wayfern;
using wayfern::testing::pumpUntil;

class LocalTargetWindowsDisplayTest : public wayfern::testing::OverlayDesktopTest {
 protected:
  void SetUp() override {
    OverlayDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    auto windows = GtkCompanionLocalTargetWindows::open();
    ASSERT_TRUE(windows) << windows.error();
    windows_ = std::move(*windows);
  }
  void TearDown() override {
    for (GtkWindow* window : own_) gtk_window_destroy(window);
    windows_.reset();
    target_.reset();
    wayfern::testing::pumpFor(100ms);
    if (HasFailure()) std::cerr << desktop_.session->logs();
  }

  // A window of ours, shown and managed by the window manager.
  std::uint32_t openOwnWindow(const std::string& title) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_default_size(window, 600, 400);
    gtk_window_set_child(window, gtk_label_new(title.c_str()));
    gtk_window_present(window);
    own_.push_back(window);
    std::uint32_t xid = 0;
    EXPECT_TRUE(pumpUntil([&] {
      GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
      xid = surface != nullptr ? std::uint32_t(gdk_x11_surface_get_xid(surface)) : 0;
      // Framed at its own size: a surface just made reads 1 x 1 until the window manager has mapped it, and
      // without the window manager's border until it has announced its frame extents.
      const auto frame = xid != 0 ? windows_->frameOfWindow(xid) : std::nullopt;
      if (!frame || frame->rawValue.width <= 1 || frame->rawValue.height <= 1) return false;
      if (desktop_.server->cardinals(xid, "_NET_FRAME_EXTENTS").size() != 4) return false;
      const auto managed = desktop_.server->frameOf(desktop_.server->topLevelOf(xid));
      return managed && managed->width == frame->rawValue.width && managed->height == frame->rawValue.height;
    })) << "our window did not show in the window manager's frame";
    return xid;
  }

  std::unique_ptr<GtkCompanionLocalTargetWindows> windows_;
  std::vector<GtkWindow*> own_;
};

TEST_F(LocalTargetWindowsDisplayTest, KnowsOnlyOurOwnManagedWindows) {
  const std::uint32_t ours = openOwnWindow("Our window");
  const auto other = target_->openWindow("other", "Another application");
  ASSERT_TRUE(other) << other.error();
  OwnedWindowRegistry registry;
  auto panel = OwnedPanel::create({OwnedPanelLevel::floating, AppKitGlobalRect{{50, 50, 200, 200}}, gtk_label_new("panel"),
                                   [this] { return double(desktop_.server->screenHeight()); }, &registry,
                                   OwnedPanelKind::companion, nullptr});
  ASSERT_TRUE(panel) << panel.error();
  (*panel)->orderFront();
  struct Case {
    std::string name;
    std::uint32_t window;
    bool known;
  };
  const Case cases[] = {
      {"our window", ours, true},
      {"another application's window", *other, false},
      {"our own panel, which no window manager manages", (*panel)->windowID(), false},
      {"no window", 0x7fffff, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(windows_->frameOfWindow(c.window).has_value(), c.known);
  }
  (*panel)->close();
}

TEST_F(LocalTargetWindowsDisplayTest, AMoveOrResizeIsReadBackAsTheWindowManagerAppliedIt) {
  const std::uint32_t window = openOwnWindow("Moved window");
  const auto before = windows_->frameOfWindow(window);
  ASSERT_TRUE(before);
  // The calls wait a moment for the window manager, which on a loaded machine may apply a request later:
  // the frame read once it has.
  const auto readOnceApplied = [&](const std::function<bool(const GeometryRect&)>& applied) {
    std::optional<AppKitGlobalRect> frame;
    pumpUntil([&] {
      frame = windows_->frameOfWindow(window);
      return frame && applied(frame->rawValue);
    }, 10s);
    return frame;
  };
  const auto near = [](double a, double b) { return std::abs(a - b) <= 1; };
  windows_->setFrameOrigin(window, AppKitGlobalPoint{{140, 220}});
  const auto moved = readOnceApplied([&](const GeometryRect& frame) { return near(frame.x, 140) && near(frame.y, 220); });
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->rawValue.x, 140, 1);
  EXPECT_NEAR(moved->rawValue.y, 220, 1);
  EXPECT_NEAR(moved->rawValue.width, before->rawValue.width, 1);

  windows_->setFrame(window, AppKitGlobalRect{{moved->rawValue.x, moved->rawValue.y, 700, 500}});
  const auto resized =
      readOnceApplied([&](const GeometryRect& frame) { return near(frame.width, 700) && near(frame.height, 500); });
  ASSERT_TRUE(resized);
  EXPECT_NEAR(resized->rawValue.width, 700, 1);
  EXPECT_NEAR(resized->rawValue.height, 500, 1);
  // The window manager keeps the top-left corner: the bottom-left origin moves down by the growth.
  EXPECT_NEAR(resized->rawValue.x, 140, 1);
  EXPECT_NEAR(resized->rawValue.y + resized->rawValue.height, moved->rawValue.y + moved->rawValue.height, 1);
}

TEST_F(LocalTargetWindowsDisplayTest, TheScreenRuleMovesAFrameBackOntoTheWindowsScreen) {
  const std::uint32_t window = openOwnWindow("Constrained window");
  const double height = desktop_.server->screenHeight();
  struct Case {
    std::string name;
    GeometryRect proposed;
    GeometryRect expected;
  };
  const Case cases[] = {
      {"on the screen: unchanged", {100, 100, 600, 400}, {100, 100, 600, 400}},
      {"off the left edge", {-300, 100, 600, 400}, {0, 100, 600, 400}},
      {"off the bottom", {100, -250, 600, 400}, {100, 0, 600, 400}},
      {"above the top", {100, height - 100, 600, 400}, {100, height - 400, 600, 400}},
      {"taller than the screen: its top on the top", {100, -500, 600, height + 300}, {100, -300, 600, height + 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(windows_->constrainFrameToScreen(window, AppKitGlobalRect{c.proposed}), AppKitGlobalRect{c.expected});
  }
}

TEST_F(LocalTargetWindowsDisplayTest, OurMainWindowIsTheActiveOneOrElseOurTopmost) {
  const std::uint32_t first = openOwnWindow("First");
  const std::uint32_t second = openOwnWindow("Second");
  const auto other = target_->openWindow("other", "Another application");
  ASSERT_TRUE(other) << other.error();
  std::ostringstream id;
  id << "0x" << std::hex << *other;
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*desktop_.session, "/usr/bin/wmctrl", {"-i", "-a", id.str()}));
  ASSERT_TRUE(pumpUntil([&] { return desktop_.server->activeWindow() == *other; })) << "the other application is not active";
  EXPECT_FALSE(windows_->isActiveMainWindow(first));
  EXPECT_FALSE(windows_->isActiveMainWindow(second));
  EXPECT_EQ(windows_->mainWindowNumber(), std::optional<std::int64_t>(second));

  windows_->activateAndBringToFront(first);
  ASSERT_TRUE(pumpUntil([&] { return windows_->isActiveMainWindow(first); })) << "our window did not become active";
  EXPECT_EQ(windows_->mainWindowNumber(), std::optional<std::int64_t>(first));
  EXPECT_FALSE(windows_->isActiveMainWindow(second));
}

}  // namespace
}  // namespace local_target_windows_display_tests
