#include "platform/desktop/testing/own_process_panel.hpp"

#include <poll.h>

#include <cstdlib>

#include "platform/desktop/testing/own_window_support.hpp"

namespace platform::testing {
std::expected<std::unique_ptr<OwnProcessPanel>, std::string> OwnProcessPanel::open(const std::string& displayName, int x, int y) {
  const auto connected = connectOwnWindow(displayName);
  if (!connected) return std::unexpected(connected.error());
  xcb_connection_t* connection = *connected;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), 360, 240, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_map_window(connection, window);
  xcb_flush(connection);
  if (!awaitViewable(connection, window)) {
    xcb_disconnect(connection);
    return std::unexpected("the panel never showed");
  }
  return std::unique_ptr<OwnProcessPanel>(new OwnProcessPanel(connection, window, x, y));
}

OwnProcessPanel::OwnProcessPanel(xcb_connection_t* connection, xcb_window_t window, int x, int y)
    : connection_(connection), window_(window), x_(x), y_(y), reader_([this](const std::stop_token& stop) { run(stop); }) {}

OwnProcessPanel::~OwnProcessPanel() {
  reader_.request_stop();
  reader_.join();
  xcb_disconnect(connection_);
}

std::string OwnProcessPanel::typedText() {
  const std::lock_guard lock(mutex_);
  return typed_;
}

void OwnProcessPanel::run(const std::stop_token& stop) {
  while (!stop.stop_requested() && xcb_connection_has_error(connection_) == 0) {
    pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&readable, 1, 50);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const auto type = event->response_type & 0x7f;
      if (type == XCB_BUTTON_PRESS) {
        // As the companion's panel takes the keyboard: on its own window, now.
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
      } else if (type == XCB_KEY_PRESS) {
        const auto typed = typedCharacter(connection_, reinterpret_cast<const xcb_key_press_event_t*>(event)->detail);
        const std::lock_guard lock(mutex_);
        typed_ += typed;
      }
      std::free(event);
    }
  }
}

}  // namespace platform::testing
