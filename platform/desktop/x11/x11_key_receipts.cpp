#include "platform/desktop/x11/x11_key_receipts.hpp"

#include <xcb/xinput.h>

#include <algorithm>
#include <string_view>

#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/x11_window_facts.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

X11DesktopFailure failureOf(const X11ReplyError& error, std::string detail) {
  if (error.kind == X11ReplyError::Kind::deadlineExceeded) return {X11DesktopFailure::Kind::deadlineExceeded, std::move(detail)};
  return {X11DesktopFailure::Kind::connectionLost, std::move(detail)};
}

// The slave keyboards through which clients fake keys.
std::set<std::uint16_t> xtestKeyboardsOf(XcbConnection& connection, X11Deadline deadline) {
  std::set<std::uint16_t> keyboards;
  auto reply = connection.reply<xcb_input_xi_query_device_reply_t>(
      xcb_input_xi_query_device(connection.raw(), XCB_INPUT_DEVICE_ALL), deadline);
  if (!reply) return keyboards;
  for (auto info = xcb_input_xi_query_device_infos_iterator(reply->get()); info.rem > 0;
       xcb_input_xi_device_info_next(&info)) {
    if (info.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD) continue;
    const std::string_view name(xcb_input_xi_device_info_name(info.data),
                                static_cast<std::size_t>(xcb_input_xi_device_info_name_length(info.data)));
    if (name.find("XTEST") != std::string_view::npos) keyboards.insert(info.data->deviceid);
  }
  return keyboards;
}

}  // namespace

std::expected<std::unique_ptr<X11KeyReceipts>, X11DesktopFailure> X11KeyReceipts::open(const std::string& displayName,
                                                                                       std::chrono::milliseconds callTimeout) {
  auto connection = XcbConnection::open(displayName);
  if (!connection) return std::unexpected(connection.error());
  auto& opened = **connection;
  const auto input = opened.extension(&xcb_input_id);
  if (!input.present) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "XInputExtension"});
  const auto deadline = std::chrono::steady_clock::now() + callTimeout;
  // Raw events reach a client at the root only once it has said it speaks XI 2.1 or later.
  auto version = opened.reply<xcb_input_xi_query_version_reply_t>(xcb_input_xi_query_version(opened.raw(), 2, 2), deadline);
  if (!version) return std::unexpected(failureOf(version.error(), displayName));
  if ((*version)->major_version < 2 || ((*version)->major_version == 2 && (*version)->minor_version < 1)) {
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "XInputExtension 2.1"});
  }
  std::unique_ptr<X11KeyReceipts> receipts(new X11KeyReceipts(std::move(*connection), callTimeout));
  receipts->inputOpcode_ = input.majorOpcode;
  receipts->xtestKeyboards_ = xtestKeyboardsOf(*receipts->connection_, deadline);
  if (receipts->xtestKeyboards_.empty()) {
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "the XTEST keyboard of XInputExtension 2"});
  }
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } keys{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
  xcb_input_xi_select_events(receipts->connection_->raw(), receipts->connection_->root(), 1, &keys.head);
  // The selection is in place once the server has answered a request sent after it.
  if (auto answered = receipts->routing(); !answered) return std::unexpected(answered.error());
  return receipts;
}

X11KeyReceipts::X11KeyReceipts(std::unique_ptr<XcbConnection> connection, std::chrono::milliseconds callTimeout)
    : connection_(std::move(connection)), callTimeout_(callTimeout) {}

X11KeyReceipts::~X11KeyReceipts() = default;

std::expected<X11KeyRouting, X11DesktopFailure> X11KeyReceipts::routing() {
  const auto deadline = std::chrono::steady_clock::now() + callTimeout_;
  const auto focusCookie = xcb_get_input_focus(connection_->raw());
  const auto activeCookie = requestProperty(connection_->raw(), connection_->root(), connection_->atoms().netActiveWindow,
                                            XCB_ATOM_WINDOW, 1);
  // This is read around every key typed, and the focus seldom moves meanwhile: the owners of the windows
  // seen last are asked in the same exchange, answered at the same moment as the focus itself.
  std::vector<std::uint32_t> asked = lastWindows_;
  auto owners = readClientProcessIDs(*connection_, asked, deadline);
  auto focus = connection_->reply<xcb_get_input_focus_reply_t>(focusCookie, deadline);
  auto active = connection_->reply<xcb_get_property_reply_t>(activeCookie, deadline);
  if (!focus) return std::unexpected(failureOf(focus.error(), "the input focus"));
  if (!active) return std::unexpected(failureOf(active.error(), "_NET_ACTIVE_WINDOW"));
  // None and PointerRoot name no window: the keys go to no one, or to whatever lies under the pointer.
  std::optional<std::uint32_t> focused = (*focus)->focus;
  if (*focused == XCB_NONE || *focused == XCB_INPUT_FOCUS_POINTER_ROOT) focused.reset();
  std::optional<std::uint32_t> frontmost = propertyValues(active->get(), XCB_ATOM_WINDOW).first();
  if (frontmost == XCB_WINDOW_NONE) frontmost.reset();
  lastWindows_.clear();
  for (const auto window : {focused, frontmost}) {
    if (window && std::ranges::find(lastWindows_, *window) == lastWindows_.end()) lastWindows_.push_back(*window);
  }
  // The focus moved: the owners of the windows not asked yet, together.
  std::vector<std::uint32_t> unasked;
  for (const auto window : lastWindows_) {
    if (std::ranges::find(asked, window) == asked.end()) unasked.push_back(window);
  }
  for (auto& owner : readClientProcessIDs(*connection_, unasked, deadline)) owners.push_back(std::move(owner));
  asked.insert(asked.end(), unasked.begin(), unasked.end());
  const auto ownerOf = [&](std::uint32_t window) -> std::expected<std::optional<std::int32_t>, X11DesktopFailure> {
    const auto& owner = owners[std::ranges::find(asked, window) - asked.begin()];
    if (owner) return *owner;
    // A window gone meanwhile names no process.
    if (!endsTheExchange(owner.error())) return std::nullopt;
    return std::unexpected(failureOf(owner.error(), "the owner of window " + std::to_string(window)));
  };
  X11KeyRouting routing;
  if (focused) {
    auto owner = ownerOf(*focused);
    if (!owner) return std::unexpected(owner.error());
    routing.focusedProcessID = owner->value_or(0);
  }
  if (frontmost) {
    auto owner = ownerOf(*frontmost);
    if (!owner) return std::unexpected(owner.error());
    routing.frontmostProcessID = *owner;
  }
  return routing;
}

std::expected<std::size_t, X11DesktopFailure> X11KeyReceipts::countKeys() {
  if (!connection_->readAvailable()) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::connectionLost, "key receipts"});
  std::size_t count = 0;
  while (auto event = connection_->nextEvent()) {
    if ((event->response_type & 0x7F) != XCB_GE_GENERIC) continue;
    const auto& generic = *reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
    if (generic.extension != inputOpcode_) continue;
    if (generic.event_type != XCB_INPUT_RAW_KEY_PRESS && generic.event_type != XCB_INPUT_RAW_KEY_RELEASE) continue;
    const auto& key = *reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event.get());
    if (xtestKeyboards_.contains(key.sourceid)) ++count;
  }
  return count;
}

std::expected<std::vector<X11KeyRouting>, X11DesktopFailure> X11KeyReceipts::take() {
  const auto count = countKeys();
  if (!count) return std::unexpected(count.error());
  if (*count == 0) return std::vector<X11KeyRouting>{};
  // Read once for all of them: they came before this reading, and the routing cannot be read any earlier.
  const auto now = routing();
  if (!now) return std::unexpected(now.error());
  return std::vector<X11KeyRouting>(*count, *now);
}

std::expected<void, X11DesktopFailure> X11KeyReceipts::drain() {
  const auto count = countKeys();
  if (!count) return std::unexpected(count.error());
  return {};
}

}  // namespace platform
