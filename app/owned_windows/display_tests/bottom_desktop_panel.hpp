#pragma once
// For display tests: a desktop panel along the screen's bottom, as tint2 keeps one, so that the window
// manager leaves a work area smaller than the screen.
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"

namespace wayfern::testing {

class BottomDesktopPanel {
 public:
  BottomDesktopPanel(const std::string& display, int height)
      : connection_(xcb_connect(display.c_str(), nullptr)), height_(height) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0,
                      std::int16_t(screen->height_in_pixels - height), screen->width_in_pixels, std::uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dock);
    // Left, right, top, bottom.
    const std::array<std::uint32_t, 4> strut{0, 0, 0, std::uint32_t(height)};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                        strut.data());
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~BottomDesktopPanel() {
    xcb_destroy_window(connection_, window_);
    xcb_disconnect(connection_);
  }
  BottomDesktopPanel(const BottomDesktopPanel&) = delete;
  BottomDesktopPanel& operator=(const BottomDesktopPanel&) = delete;

  // Whether the window manager published a work area ending where the panel starts, within 30 s.
  bool workAreaLeftAbove(const ServerView& server) const {
    return pumpUntil(
        [&] {
          const auto area = server.cardinals(server.root(), "_NET_WORKAREA");
          return area.size() >= 4 && int(area[1] + area[3]) == server.screenHeight() - height_;
        },
        std::chrono::seconds(30));
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::char_traits<char>::length(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
  }

  xcb_connection_t* connection_;
  int height_;
  xcb_window_t window_ = 0;
};

}  // namespace wayfern::testing
