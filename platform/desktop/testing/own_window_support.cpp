#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/own_window_support.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace platform::testing {
namespace {

using foundation::testing::kWaitLimit;
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

bool isViewable(xcb_connection_t* connection, xcb_window_t window) {
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr), &std::free);
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

std::expected<xcb_connection_t*, std::string> connectOwnWindow(const std::string& displayName) {
  xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return std::unexpected("cannot reach the display " + displayName);
  }
  return connection;
}

bool awaitViewable(xcb_connection_t* connection, xcb_window_t window) {
  return foundation::testing::eventually([&] { return isViewable(connection, window); }, kWaitLimit,
                                        std::chrono::milliseconds(25));
}

std::string typedCharacter(xcb_connection_t* connection, std::uint8_t keycode) {
  Reply<xcb_get_keyboard_mapping_reply_t> mapping(
      xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, keycode, 1), nullptr), &std::free);
  if (!mapping || xcb_get_keyboard_mapping_keysyms_length(mapping.get()) == 0) return {};
  const xcb_keysym_t keysym = xcb_get_keyboard_mapping_keysyms(mapping.get())[0];
  const bool plain = keysym == ' ' || (keysym >= 'a' && keysym <= 'z') || (keysym >= '0' && keysym <= '9');
  return plain ? std::string(1, static_cast<char>(keysym)) : std::string();
}

}  // namespace platform::testing
