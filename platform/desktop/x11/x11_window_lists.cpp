#include "platform/desktop/x11/x11_window_lists.hpp"

#include "platform/desktop/x11/x11_properties.hpp"

namespace platform {
namespace {

// Titles longer than this are cut by the server; no one reads a longer one.
constexpr std::uint32_t kMaximumTitleWords = 1024;

std::optional<std::string> textOf(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  if (reply == nullptr || reply->type != type || reply->format != 8) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

}  // namespace

std::expected<std::vector<std::optional<std::string>>, X11ReplyError> readWindowTitles(
    XcbConnection& connection, std::span<const xcb_window_t> windows, X11Deadline deadline) {
  const auto& atoms = connection.atoms();
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
  cookies.reserve(windows.size());
  for (const auto window : windows) {
    cookies.emplace_back(xcb_get_property(connection.raw(), 0, window, atoms.netWmName, atoms.utf8String, 0,
                                          kMaximumTitleWords),
                         xcb_get_property(connection.raw(), 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0,
                                          kMaximumTitleWords));
  }
  std::vector<std::optional<std::string>> titles;
  std::optional<X11ReplyError> failure;
  for (const auto& [netName, name] : cookies) {
    auto netReply = connection.reply<xcb_get_property_reply_t>(netName, deadline);
    auto nameReply = connection.reply<xcb_get_property_reply_t>(name, deadline);
    if (!netReply && endsTheExchange(netReply.error()) && !failure) failure = netReply.error();
    if (!nameReply && endsTheExchange(nameReply.error()) && !failure) failure = nameReply.error();
    auto title = netReply ? textOf(netReply->get(), atoms.utf8String) : std::nullopt;
    if (!title && nameReply) title = textOf(nameReply->get(), XCB_ATOM_STRING);
    titles.push_back(std::move(title));
  }
  if (failure) return std::unexpected(*failure);
  return titles;
}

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
