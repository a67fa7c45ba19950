#pragma once
// For the mascot overlay's display tests: the suite's desktop (Xvfb, openbox, the accessibility bus)
// with GTK of the test process on its display, what the X server says about windows (read over a
// connection of the test's own), pointer presses through xdotool and screenshots.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/companion/panels/mascot_overlay/display_tests/screen_pixels.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/program_on_desktop.hpp"

namespace wayfern::testing {

using SteadyClock = std::chrono::steady_clock;

// Runs GTK's main context until `done` holds; false when `timeout` passed first.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = foundation::testing::kWaitLimit) {
  const auto deadline = SteadyClock::now() + timeout;
  while (!done()) {
    if (SteadyClock::now() >= deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
  return true;
}

inline void pumpFor(std::chrono::milliseconds span) {
  const auto until = SteadyClock::now() + span;
  pumpUntil([&] { return SteadyClock::now() >= until; }, span + std::chrono::seconds(1));
}

struct ScreenFrame {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenFrame&, const ScreenFrame&) = default;
};

inline std::ostream& operator<<(std::ostream& stream, const ScreenFrame& frame) {
  return stream << "(" << frame.x << ", " << frame.y << ", " << frame.width << " x " << frame.height << ")";
}

// The test's own view of the X server.
class ServerView {
 public:
  explicit ServerView(const std::string& displayName) : connection_(xcb_connect(displayName.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~ServerView() { xcb_disconnect(connection_); }

  std::uint32_t root() const { return root_; }
  int screenHeight() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->height_in_pixels; }

  // Where a window is on the root, or none when the server does not know it or it is not viewable.
  std::optional<ScreenFrame> frameOf(std::uint32_t window) const {
    auto* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    if (attributes == nullptr) return std::nullopt;
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) return std::nullopt;
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    auto* origin = xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0),
                                                   nullptr);
    std::optional<ScreenFrame> frame;
    if (geometry && origin) frame = ScreenFrame{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(origin);
    return frame;
  }
  bool exists(std::uint32_t window) const {
    auto* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    std::free(attributes);
    return attributes != nullptr;
  }
  bool isOverrideRedirect(std::uint32_t window) const {
    auto* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool result = attributes != nullptr && attributes->override_redirect;
    std::free(attributes);
    return result;
  }
  int depthOf(std::uint32_t window) const {
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    const int depth = geometry ? geometry->depth : 0;
    std::free(geometry);
    return depth;
  }
  // The root child holding `window` (the window manager's frame for a managed one).
  std::uint32_t topLevelOf(std::uint32_t window) const {
    std::uint32_t current = window;
    for (;;) {
      auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr);
      if (tree == nullptr) return 0;
      const std::uint32_t parent = tree->parent;
      std::free(tree);
      if (parent == root_ || parent == XCB_WINDOW_NONE) return current;
      current = parent;
    }
  }
  // The root's children, bottom first.
  std::vector<std::uint32_t> rootChildren() const {
    std::vector<std::uint32_t> children;
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (tree == nullptr) return children;
    const xcb_window_t* first = xcb_query_tree_children(tree);
    children.assign(first, first + xcb_query_tree_children_length(tree));
    std::free(tree);
    return children;
  }
  // Position among the root's children, bottom first; -1 when it is none of them.
  int stackingIndexOf(std::uint32_t window) const {
    const std::uint32_t topLevel = topLevelOf(window);
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    int index = -1;
    if (tree != nullptr) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int position = 0; position < xcb_query_tree_children_length(tree); ++position) {
        if (children[position] == topLevel) index = position;
      }
    }
    std::free(tree);
    return index;
  }
  std::vector<std::uint32_t> cardinals(std::uint32_t window, const std::string& property) const {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::vector<std::uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }
  // A text property's bytes (a window's name, say), whatever its type; empty when it has none.
  std::string text(std::uint32_t window, const std::string& property) const {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::string value;
    if (reply != nullptr && reply->format == 8) {
      value.assign(static_cast<const char*>(xcb_get_property_value(reply)), std::size_t(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
  }
  bool compositingManagerRuns() const {
    auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom("_NET_WM_CM_S0")),
                                                nullptr);
    const bool runs = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return runs;
  }
  std::uint32_t activeWindow() const {
    const auto active = cardinals(root_, "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active[0];
  }
  // The window the X server gives the keyboard to (an override-redirect panel of ours takes it without
  // becoming the active window).
  std::uint32_t inputFocus() const {
    auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const std::uint32_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
  }
  std::uint32_t desktopCount() const {
    const auto count = cardinals(root_, "_NET_NUMBER_OF_DESKTOPS");
    return count.empty() ? 0 : count[0];
  }
  std::vector<std::uint32_t> clientList() const { return cardinals(root_, "_NET_CLIENT_LIST"); }
  std::vector<xcb_rectangle_t> shape(std::uint32_t window, xcb_shape_sk_t kind) const {
    auto* reply = xcb_shape_get_rectangles_reply(connection_, xcb_shape_get_rectangles(connection_, window, kind), nullptr);
    std::vector<xcb_rectangle_t> rectangles;
    if (reply != nullptr) {
      const auto* data = xcb_shape_get_rectangles_rectangles(reply);
      rectangles.assign(data, data + xcb_shape_get_rectangles_rectangles_length(reply));
    }
    std::free(reply);
    return rectangles;
  }
  // The pixel at (x, y) of a window's own contents (for a 32-bit window, alpha in the top byte).
  std::optional<std::uint32_t> pixelOf(std::uint32_t window, int x, int y) const {
    auto* image = xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(x), std::int16_t(y), 1, 1, ~0u),
        nullptr);
    std::optional<std::uint32_t> pixel;
    if (image != nullptr && xcb_get_image_data_length(image) >= 4) {
      std::uint32_t value = 0;
      std::memcpy(&value, xcb_get_image_data(image), 4);
      pixel = value;
    }
    std::free(image);
    return pixel;
  }
  std::uint32_t atom(const std::string& name) const {
    auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::uint16_t(name.size()), name.c_str()),
                                        nullptr);
    const std::uint32_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

// The suite's desktop with GTK on its display; GTK opens one display per process, so one per program.
struct OverlayDesktop {
  platform::testing::DesktopSession* session = nullptr;
  ServerView* server = nullptr;
};

inline void startOverlayDesktop(OverlayDesktop& desktop) {
  auto session = platform::testing::DesktopSession::start();
  ASSERT_TRUE(session) << session.error();
  desktop.session = session->release();
  ::setenv("DISPLAY", desktop.session->displayName().c_str(), 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("GSK_RENDERER", "cairo", 1);
  ::setenv("GTK_A11Y", "none", 1);
  gtk_init();
  desktop.server = new ServerView(desktop.session->displayName());
}

inline void endOverlayDesktop(OverlayDesktop& desktop) {
  delete desktop.server;
  desktop.server = nullptr;
  delete desktop.session;
  desktop.session = nullptr;
}

// The window of a client not among `before` once it shows (another application's, started by the
// test); 0 when none showed.
inline std::uint32_t newClientWindow(const ServerView& server, const std::vector<std::uint32_t>& before) {
  std::uint32_t window = 0;
  pumpUntil([&] {
    for (const std::uint32_t client : server.clientList()) {
      if (std::find(before.begin(), before.end(), client) == before.end() && server.frameOf(client)) window = client;
    }
    return window != 0;
  });
  return window;
}

// Runs a program on the session's display while GTK keeps running; true when it exits 0.
inline bool runOnDesktop(const platform::testing::DesktopSession& session, const std::string& program,
                         const std::vector<std::string>& arguments) {
  return platform::testing::runProgramOnDesktop(
      session, program, arguments,
      [](const std::function<bool()>& done, std::chrono::milliseconds timeout) { return pumpUntil(done, timeout); },
      std::chrono::seconds(30));
}

inline std::optional<std::string> outputOnDesktop(const platform::testing::DesktopSession& session,
                                                  const std::string& program, const std::vector<std::string>& arguments,
                                                  std::string* error = nullptr) {
  return platform::testing::programOutputOnDesktop(
      session, program, arguments,
      [](const std::function<bool()>& done, std::chrono::milliseconds timeout) { return pumpUntil(done, timeout); },
      std::chrono::seconds(30), error);
}

inline bool pressAt(const platform::testing::DesktopSession& session, int x, int y, int button) {
  return runOnDesktop(session, "/usr/bin/xdotool",
                      {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

// The whole screen as shown, as `name` in $CT_MASCOT_OVERLAY_SCREENSHOTS when set, else in `folder`:
// the X server's own screen file, not the root's image, which gives ARGB windows unshaped.
inline std::filesystem::path screenshot(const platform::testing::DesktopSession& session, const std::string& name,
                                        const std::filesystem::path& folder) {
  const char* kept = std::getenv("CT_MASCOT_OVERLAY_SCREENSHOTS");
  const auto file = (kept != nullptr && *kept != '\0' ? std::filesystem::path(kept) : folder) / name;
  const auto screen = session.directory() / "Xvfb_screen0";
  // The file's name reaches the shell as an argument, never as script text.
  EXPECT_TRUE(runOnDesktop(session, "/bin/sh",
                           {"-c", "cp \"$1\" \"$2.xwd\" && /usr/bin/xwdtopnm \"$2.xwd\" 2>/dev/null | /usr/bin/pnmtopng >\"$2\" "
                                  "2>/dev/null; status=$?; rm -f \"$2.xwd\"; exit $status",
                            "screenshot", screen.string(), file.string()}))
      << "no screenshot " << file;
  return file;
}

}  // namespace wayfern::testing
