// stand-in-core-scroll-window: maps one 400 x 300 window titled "Core scroll" that selects core button
// presses, writes "ready <window id>" once it is mapped, then one line per wheel press it gets:
// "scrolled <offsetX> <offsetY>" (buttons 4 and 5 move the offset up and down by one, 6 and 7 left and
// right) with "sent" appended when the press was sent by a client. It ends when the display goes, or
// when standard input closes.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view text) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<std::uint32_t>(text.size()),
                      text.data());
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "stand-in-core-scroll-window: cannot reach the display\n");
    return 1;
  }
  auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int index = 0; index < screenNumber; ++index) xcb_screen_next(&iterator);
  const xcb_screen_t* screen = iterator.data;
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  setText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Core scroll");
  setText(connection, window, atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"), "Core scroll");
  constexpr std::string_view kClass("stand-in-core-scroll-window\0StandInCoreScrollWindow\0", 52);
  setText(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kClass);
  xcb_map_window(connection, window);
  xcb_flush(connection);

  int offsetX = 0;
  int offsetY = 0;
  bool announced = false;
  pollfd watched[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const auto type = event->response_type & 0x7f;
      if (type == XCB_MAP_NOTIFY && !announced) {
        announced = true;
        std::printf("ready %u\n", window);
      } else if (type == XCB_BUTTON_PRESS) {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (press->detail >= 4 && press->detail <= 7) {
          if (press->detail == 4) --offsetY;
          if (press->detail == 5) ++offsetY;
          if (press->detail == 6) --offsetX;
          if (press->detail == 7) ++offsetX;
          std::printf("scrolled %d %d%s\n", offsetX, offsetY, (event->response_type & 0x80) != 0 ? " sent" : "");
        }
      }
      std::free(event);
    }
    if (xcb_connection_has_error(connection) != 0) break;
    if (::poll(watched, 2, -1) < 0) continue;
    if ((watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      char discarded[64];
      if (::read(STDIN_FILENO, discarded, sizeof discarded) <= 0) break;
    }
  }
  xcb_disconnect(connection);
  return 0;
}
