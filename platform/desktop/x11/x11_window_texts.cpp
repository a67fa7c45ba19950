#include "platform/desktop/x11/x11_window_texts.hpp"

#include "platform/desktop/x11/x11_properties.hpp"

namespace platform {
namespace {

// Long enough for any title a person reads (in 32-bit units).
constexpr std::uint32_t kTextPropertyLength = 1024;

}  // namespace

X11WindowTextRequests requestWindowTexts(XcbConnection& connection, std::span<const xcb_window_t> windows,
                                         X11WindowTextSet set) {
  xcb_connection_t* raw = connection.raw();
  const auto& atoms = connection.atoms();
  const auto request = [raw](xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    return xcb_get_property(raw, 0, window, property, type, 0, kTextPropertyLength);
  };
  X11WindowTextRequests requests{set, std::vector<xcb_window_t>(windows.begin(), windows.end()), {}};
  for (const auto window : windows) {
    if (set == X11WindowTextSet::transientFor) {
      const auto cookie = requestProperty(raw, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
      requests.cookies.push_back({cookie, cookie, cookie});
    } else {
      requests.cookies.push_back({request(window, atoms.netWmName, atoms.utf8String),
                                  request(window, atoms.gtkApplicationID, atoms.utf8String),
                                  request(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)});
    }
  }
  return requests;
}

std::expected<std::vector<X11WindowTexts>, X11ReplyError> collectWindowTexts(XcbConnection& connection,
                                                                             const X11WindowTextRequests& requests,
                                                                             X11Deadline deadline) {
  const auto& atoms = connection.atoms();
  std::optional<X11ReplyError> failure;
  const auto collect = [&](xcb_get_property_cookie_t cookie) -> XcbReply<xcb_get_property_reply_t> {
    auto reply = connection.reply<xcb_get_property_reply_t>(cookie, deadline);
    if (!reply) {
      if (reply.error().kind != X11ReplyError::Kind::protocolError && !failure) failure = reply.error();
      return nullptr;
    }
    return std::move(*reply);
  };
  std::vector<X11WindowTexts> texts(requests.windows.size());
  std::vector<std::size_t> untitled;
  for (std::size_t index = 0; index < requests.windows.size(); ++index) {
    const auto& cookies = requests.cookies[index];
    if (requests.set == X11WindowTextSet::transientFor) {
      const auto reply = collect(cookies[0]);
      const auto owner = propertyValues(reply.get(), XCB_ATOM_WINDOW).first();
      if (owner && *owner != XCB_WINDOW_NONE) texts[index].transientFor = *owner;
      continue;
    }
    const auto title = collect(cookies[0]);
    const auto applicationID = collect(cookies[1]);
    const auto windowClass = collect(cookies[2]);
    texts[index].title = propertyText(title.get(), atoms.utf8String);
    texts[index].applicationID = propertyText(applicationID.get(), atoms.utf8String);
    texts[index].windowClass = windowClassOf(windowClass.get());
    if (!texts[index].title) untitled.push_back(index);
  }
  std::vector<xcb_get_property_cookie_t> legacy;
  for (const auto index : untitled) {
    legacy.push_back(xcb_get_property(connection.raw(), 0, requests.windows[index], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0,
                                      kTextPropertyLength));
  }
  for (std::size_t position = 0; position < untitled.size(); ++position) {
    const auto name = collect(legacy[position]);
    texts[untitled[position]].title = propertyText(name.get(), XCB_ATOM_STRING);
  }
  if (failure) return std::unexpected(*failure);
  return texts;
}

std::expected<std::vector<X11WindowTexts>, X11ReplyError> readWindowTexts(XcbConnection& connection,
                                                                          std::span<const xcb_window_t> windows,
                                                                          X11WindowTextSet set, X11Deadline deadline) {
  return collectWindowTexts(connection, requestWindowTexts(connection, windows, set), deadline);
}

RecordValue withWindowTexts(const RecordValue& record, const X11WindowTexts& texts) {
  const auto* entries = record.dictionaryValue();
  if (entries == nullptr) return record;
  RecordValue::Dictionary extended = *entries;
  const auto add = [&extended](std::string_view key, const std::optional<std::string>& text) {
    if (text) extended.emplace_back(std::string(key), RecordValue::text(*text));
  };
  add(window_record_key::name, texts.title);
  add(window_record_key::applicationID, texts.applicationID);
  add(window_record_key::windowClass, texts.windowClass);
  return RecordValue::dictionary(std::move(extended));
}

}  // namespace platform
