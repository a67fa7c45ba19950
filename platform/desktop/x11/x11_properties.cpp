#include "platform/desktop/x11/x11_properties.hpp"

#include <cstring>

namespace platform {

xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, std::uint32_t maximumValues) {
  return xcb_get_property(connection, 0, window, property, type, 0, maximumValues);
}

X11PropertyValues propertyValues(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  if (reply == nullptr || reply->type == XCB_ATOM_NONE) return {};
  if ((type != XCB_ATOM_ANY && reply->type != type) || reply->format != 32) return {X11PropertyValues::State::wrongType, {}};
  const int length = xcb_get_property_value_length(reply);
  std::vector<std::uint32_t> values(static_cast<std::size_t>(length) / 4);
  if (!values.empty()) {
    std::memcpy(values.data(), xcb_get_property_value(reply), values.size() * 4);
  }
  return {X11PropertyValues::State::present, std::move(values)};
}

}  // namespace platform
