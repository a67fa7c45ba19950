#pragma once
// For the tests that follow the guide's panel on a desktop of their own: the suite's session with GTK
// on its display and the fixture settings program installed as a desktop entry of a temporary data
// folder, and where the X server has the settings window and the panel. Include it after every other
// header: Xlib's macros would break them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/program_on_desktop.hpp"
#include "platform/desktop/testing/screen_picture.hpp"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

namespace wayfern::testing {

inline constexpr const char* kSettingsFixtureEntryID = "org.corvane.SettingsFixture.desktop";

// The suite's desktop, set up before GIO and GTK read the environment: the data folder the fixture's
// entry goes to, the session, and GTK on its display. Ended by `endGuideDesktop`.
struct GuideDesktop {
  foundation::testing::TemporaryDirectory* dataHome = nullptr;
  platform::testing::DesktopSession* session = nullptr;
};

inline void startGuideDesktop(GuideDesktop& desktop) {
  desktop.dataHome = new foundation::testing::TemporaryDirectory();
  std::filesystem::create_directories(desktop.dataHome->path() / "applications");
  ::setenv("XDG_DATA_HOME", desktop.dataHome->path().c_str(), 1);
  auto session = platform::testing::DesktopSession::start();
  ASSERT_TRUE(session) << session.error();
  desktop.session = session->release();
  ::setenv("DISPLAY", desktop.session->displayName().c_str(), 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("GSK_RENDERER", "cairo", 1);
  gtk_init();
}

inline void endGuideDesktop(GuideDesktop& desktop) {
  delete desktop.session;
  desktop.session = nullptr;
  delete desktop.dataHome;
  desktop.dataHome = nullptr;
}

// The fixture's entry, starting it with one ordinary window that reports to `report`.
inline void installSettingsFixtureEntry(const GuideDesktop& desktop, const std::filesystem::path& report) {
  std::ofstream(desktop.dataHome->path() / "applications" / kSettingsFixtureEntryID)
      << "[Desktop Entry]\nType=Application\nName=Accessibility Settings\nExec="
      << foundation::testing::buildPath("STAND_IN_SETTINGS_FIXTURE_PATH") << " --report " << report.string()
      << " --windows 1\n";
}

// The settings window's X id, once the fixture reported it.
inline std::optional<unsigned long> reportedSettingsWindow(const std::filesystem::path& report) {
  std::ifstream file(report);
  std::string word;
  unsigned long id = 0;
  while (file >> word) {
    if (word == "window" && file >> id) return id;
  }
  return std::nullopt;
}

using GuideTestLoop = platform::testing::DesktopTestLoop;

// Runs a program on the session's display while the test's loops keep running; true when it exits 0.
inline bool runOnGuideDesktop(const platform::testing::DesktopSession& session, const std::string& program,
                              const std::vector<std::string>& arguments, const GuideTestLoop& runUntil) {
  return platform::testing::runProgramOnDesktop(session, program, arguments, runUntil);
}

// The whole screen as `name` in $CT_PERMISSION_GUIDE_SCREENSHOTS when set, else in `folder`.
inline std::filesystem::path guideScreenshot(const platform::testing::DesktopSession& session, const std::string& name,
                                             const std::filesystem::path& folder, const GuideTestLoop& runUntil) {
  const char* kept = std::getenv("CT_PERMISSION_GUIDE_SCREENSHOTS");
  const auto file = (kept != nullptr && *kept != '\0' ? std::filesystem::path(kept) : folder) / name;
  const auto picture = platform::testing::screenPictureCommand(file);
  EXPECT_TRUE(runOnGuideDesktop(session, picture.program, picture.arguments, runUntil));
  return file;
}

struct ScreenFrame {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenFrame&, const ScreenFrame&) = default;
};

inline Display* guideTestDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// Where the X server has a top-level window now (a round trip); empty when it is not viewable.
inline ScreenFrame serverFrameOf(unsigned long window) {
  XWindowAttributes attributes{};
  if (window == 0 || !XGetWindowAttributes(guideTestDisplay(), window, &attributes) ||
      attributes.map_state != IsViewable) {
    return {};
  }
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(guideTestDisplay(), window, DefaultRootWindow(guideTestDisplay()), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// The window manager's frame around a client window: the top-level window holding it.
inline ScreenFrame managedFrameOf(unsigned long window) {
  Window current = window;
  for (;;) {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(guideTestDisplay(), current, &root, &parent, &children, &count)) return {};
    if (children) XFree(children);
    if (parent == root || parent == None) break;
    current = parent;
  }
  Window root = None;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(guideTestDisplay(), current, &root, &x, &y, &width, &height, &border, &depth)) return {};
  return {x, y, int(width + 2 * border), int(height + 2 * border)};
}

// Where the panel belongs beside a settings window whose frame is `window`: over its lower right corner.
inline ScreenFrame expectedGuidePanel(const ScreenFrame& window) {
  return {window.x + window.width - 12 - 480, window.y + window.height - 24 - 96, 480, 96};
}

}  // namespace wayfern::testing
