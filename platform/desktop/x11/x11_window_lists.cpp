#include "platform/desktop/x11/x11_window_lists.hpp"

#include "platform/desktop/x11/x11_properties.hpp"

namespace platform {

std::expected<std::vector<std::optional<std::uint32_t>>, X11ReplyError> readWindowDesktops(
    XcbConnection& connection, std::span<const xcb_window_t> windows, X11Deadline deadline) {
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (const auto window : windows) {
    cookies.push_back(requestProperty(connection.raw(), window, connection.atoms().netWmDesktop, XCB_ATOM_CARDINAL, 1));
  }
  std::vector<std::optional<std::uint32_t>> desktops;
  std::optional<X11ReplyError> failure;
  for (const auto cookie : cookies) {
    auto reply = connection.reply<xcb_get_property_reply_t>(cookie, deadline);
    if (!reply && endsTheExchange(reply.error()) && !failure) failure = reply.error();
    desktops.push_back(reply ? propertyValues(reply->get(), XCB_ATOM_CARDINAL).first() : std::nullopt);
  }
  if (failure) return std::unexpected(*failure);
  return desktops;
}

std::expected<std::vector<xcb_window_t>, X11ReplyError> readStackingClientList(XcbConnection& connection,
                                                                               X11Deadline deadline) {
  auto reply = connection.reply<xcb_get_property_reply_t>(
      requestProperty(connection.raw(), connection.root(), connection.atoms().netClientListStacking, XCB_ATOM_WINDOW,
                      65536),
      deadline);
  if (!reply) return std::unexpected(reply.error());
  const auto values = propertyValues(reply->get(), XCB_ATOM_WINDOW).values;
  return std::vector<xcb_window_t>(values.begin(), values.end());
}

}  // namespace platform
