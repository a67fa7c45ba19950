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

std::optional<std::string> propertyText(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  if (reply == nullptr || reply->type != type || reply->format != 8) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

std::optional<std::string> windowClassOf(const xcb_get_property_reply_t* reply) {
  const auto both = propertyText(reply, XCB_ATOM_STRING);
  if (!both) return std::nullopt;
  const auto separator = both->find('\0');
  if (separator == std::string::npos) return std::nullopt;
  std::string windowClass = both->substr(separator + 1);
  if (const auto end = windowClass.find('\0'); end != std::string::npos) windowClass.resize(end);
  if (windowClass.empty()) return std::nullopt;
  return windowClass;
}

std::array<double, 4> frameExtentsOf(const X11PropertyValues& values) {
  if (!values.present() || values.values.size() < 4) return {0, 0, 0, 0};
  return {double(values.values[0]), double(values.values[1]), double(values.values[2]), double(values.values[3])};
}

}  // namespace platform
