#include "platform/desktop/x11/x11_window_texts.hpp"

#include <array>

#include "platform/desktop/x11/x11_properties.hpp"

namespace platform {
namespace {

// Long enough for any title a person reads (in 32-bit units).
constexpr std::uint32_t kTextPropertyLength = 1024;

// The bytes of an 8-bit property of that type; nothing when absent or of another type.
std::optional<std::string> textOf(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  if (reply == nullptr || reply->type != type || reply->format != 8) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

// WM_CLASS is "instance\0class\0".
std::optional<std::string> classOf(const xcb_get_property_reply_t* reply) {
  const auto both = textOf(reply, XCB_ATOM_STRING);
  if (!both) return std::nullopt;
  const auto separator = both->find('\0');
  if (separator == std::string::npos) return std::nullopt;
  std::string windowClass = both->substr(separator + 1);
  if (const auto end = windowClass.find('\0'); end != std::string::npos) windowClass.resize(end);
  if (windowClass.empty()) return std::nullopt;
  return windowClass;
}

}  // namespace

std::expected<std::vector<X11WindowTexts>, X11ReplyError> readWindowTexts(XcbConnection& connection,
                                                                          std::span<const xcb_window_t> windows,
                                                                          X11WindowTextSet set, X11Deadline deadline) {
  xcb_connection_t* raw = connection.raw();
  const auto& atoms = connection.atoms();
  std::optional<X11ReplyError> failure;
  // Every reply is collected even after a failure, so none is left behind in the connection.
  const auto collect = [&](xcb_get_property_cookie_t cookie) -> XcbReply<xcb_get_property_reply_t> {
    auto reply = connection.reply<xcb_get_property_reply_t>(cookie, deadline);
    if (!reply) {
      if (reply.error().kind != X11ReplyError::Kind::protocolError && !failure) failure = reply.error();
      return nullptr;
    }
    return std::move(*reply);
  };
  const auto request = [&](xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    return xcb_get_property(raw, 0, window, property, type, 0, kTextPropertyLength);
  };
  std::vector<X11WindowTexts> texts(windows.size());
  if (set == X11WindowTextSet::transientFor) {
    std::vector<xcb_get_property_cookie_t> cookies;
    for (const auto window : windows) cookies.push_back(requestProperty(raw, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1));
    for (std::size_t index = 0; index < windows.size(); ++index) {
      const auto reply = collect(cookies[index]);
      const auto owner = propertyValues(reply.get(), XCB_ATOM_WINDOW).first();
      if (owner && *owner != XCB_WINDOW_NONE) texts[index].transientFor = *owner;
    }
  } else {
    std::vector<std::array<xcb_get_property_cookie_t, 3>> cookies;
    for (const auto window : windows) {
      cookies.push_back({request(window, atoms.netWmName, atoms.utf8String), request(window, atoms.gtkApplicationID, atoms.utf8String),
                         request(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)});
    }
    std::vector<std::size_t> untitled;
    for (std::size_t index = 0; index < windows.size(); ++index) {
      const auto title = collect(cookies[index][0]);
      const auto applicationID = collect(cookies[index][1]);
      const auto windowClass = collect(cookies[index][2]);
      texts[index].title = textOf(title.get(), atoms.utf8String);
      texts[index].applicationID = textOf(applicationID.get(), atoms.utf8String);
      texts[index].windowClass = classOf(windowClass.get());
      if (!texts[index].title) untitled.push_back(index);
    }
    std::vector<xcb_get_property_cookie_t> legacy;
    for (const auto index : untitled) legacy.push_back(request(windows[index], XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    for (std::size_t position = 0; position < untitled.size(); ++position) {
      const auto name = collect(legacy[position]);
      texts[untitled[position]].title = textOf(name.get(), XCB_ATOM_STRING);
    }
  }
  if (failure) return std::unexpected(*failure);
  return texts;
}

RecordValue withWindowTexts(const RecordValue& record, const X11WindowTexts& texts) {
  const auto* entries = record.dictionaryValue();
  if (entries == nullptr) return record;
  RecordValue::Dictionary extended = *entries;
  const auto add = [&extended](std::string_view key, const std::optional<std::string>& text) {
    if (text) extended.emplace_back(std::string(key), RecordValue::text(*text));
  };
  add(window_record_key::title, texts.title);
  add(window_record_key::applicationID, texts.applicationID);
  add(window_record_key::windowClass, texts.windowClass);
  return RecordValue::dictionary(std::move(extended));
}

}  // namespace platform
