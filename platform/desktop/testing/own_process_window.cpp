#include "platform/desktop/testing/own_process_window.hpp"

#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/desktop/testing/own_window_support.hpp"

namespace platform::testing {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view text) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<std::uint32_t>(text.size()),
                      text.data());
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

std::expected<std::unique_ptr<OwnProcessWindow>, std::string> OwnProcessWindow::open(const std::string& displayName,
                                                                                    const std::string& title) {
  const auto connected = connectOwnWindow(displayName);
  if (!connected) return std::unexpected(connected.error());
  xcb_connection_t* connection = *connected;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 360, 240, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  setText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
  setText(connection, window, atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"), title);
  constexpr std::string_view kClass("own-process-window\0OwnProcessWindow\0", 36);
  setText(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kClass);
  // The window manager gives the focus on a click only to a window that asks for input.
  const std::array<std::uint32_t, 9> hints{1, 1, 0, 0, 0, 0, 0, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints.size(),
                      hints.data());
  xcb_map_window(connection, window);
  xcb_flush(connection);
  std::unique_ptr<OwnProcessWindow> made(new OwnProcessWindow(connection, window));
  // The window manager maps it once it has framed it.
  if (!awaitViewable(connection, window)) return std::unexpected("the window manager never mapped \"" + title + "\"");
  return made;
}

OwnProcessWindow::~OwnProcessWindow() { xcb_disconnect(connection_); }

std::expected<std::pair<int, int>, std::string> OwnProcessWindow::centre() {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr),
                                           &std::free);
  Reply<xcb_translate_coordinates_reply_t> origin(
      xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window_, screen->root, 0, 0), nullptr),
      &std::free);
  if (!geometry || !origin) return std::unexpected("the window's place cannot be read");
  return std::pair{origin->dst_x + geometry->width / 2, origin->dst_y + geometry->height / 2};
}

std::string OwnProcessWindow::typedText() {
  readEvents();
  return typed_;
}

void OwnProcessWindow::readEvents() {
  // A round trip: every event the server sent before it is in the queue.
  Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr),
                                           &std::free);
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
      typed_ += typedCharacter(connection_, reinterpret_cast<const xcb_key_press_event_t*>(event)->detail);
    }
    std::free(event);
  }
}

}  // namespace platform::testing
