#include "platform/desktop/x11/xcb_connection.hpp"

#include <poll.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

#include "foundation/concurrency/call_deadline.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "platform/desktop/x11/xcb_xkb.hpp"


namespace platform {
namespace {

// The name of each atom and where it is kept.
const std::array kInternedAtoms{
    std::pair{"WM_STATE", &X11Atoms::wmState},
    std::pair{"_GTK_FRAME_EXTENTS", &X11Atoms::gtkFrameExtents},
    std::pair{"_NET_ACTIVE_WINDOW", &X11Atoms::netActiveWindow},
    std::pair{"_NET_CLIENT_LIST", &X11Atoms::netClientList},
    std::pair{"_NET_CLIENT_LIST_STACKING", &X11Atoms::netClientListStacking},
    std::pair{"_GTK_APPLICATION_ID", &X11Atoms::gtkApplicationID},
    std::pair{"_NET_CURRENT_DESKTOP", &X11Atoms::netCurrentDesktop},
    std::pair{"_NET_FRAME_EXTENTS", &X11Atoms::netFrameExtents},
    std::pair{"_NET_NUMBER_OF_DESKTOPS", &X11Atoms::netNumberOfDesktops},
    std::pair{"_NET_WM_DESKTOP", &X11Atoms::netWmDesktop},
    std::pair{"_NET_WM_NAME", &X11Atoms::netWmName},
    std::pair{"_NET_WM_ALLOWED_ACTIONS", &X11Atoms::netWmAllowedActions},
    std::pair{"_NET_WM_ACTION_CLOSE", &X11Atoms::netWmActionClose},
    std::pair{"_NET_WM_ACTION_MINIMIZE", &X11Atoms::netWmActionMinimize},
    std::pair{"_NET_WM_ACTION_MAXIMIZE_HORZ", &X11Atoms::netWmActionMaximizeHorz},
    std::pair{"_NET_WM_ACTION_MAXIMIZE_VERT", &X11Atoms::netWmActionMaximizeVert},
    std::pair{"_NET_WM_ACTION_FULLSCREEN", &X11Atoms::netWmActionFullscreen},
    std::pair{"_NET_WM_STATE", &X11Atoms::netWmState},
    std::pair{"_NET_WM_STATE_ABOVE", &X11Atoms::netWmStateAbove},
    std::pair{"_NET_WM_STATE_FULLSCREEN", &X11Atoms::netWmStateFullscreen},
    std::pair{"_NET_WM_STATE_HIDDEN", &X11Atoms::netWmStateHidden},
    std::pair{"_NET_WM_STATE_MODAL", &X11Atoms::netWmStateModal},
    std::pair{"_NET_WM_WINDOW_OPACITY", &X11Atoms::netWmWindowOpacity},
    std::pair{"_NET_WM_WINDOW_TYPE", &X11Atoms::netWmWindowType},
    std::pair{"_NET_WM_WINDOW_TYPE_DESKTOP", &X11Atoms::netWmWindowTypeDesktop},
    std::pair{"_NET_WM_WINDOW_TYPE_DOCK", &X11Atoms::netWmWindowTypeDock},
    std::pair{"_NET_WM_WINDOW_TYPE_MENU", &X11Atoms::netWmWindowTypeMenu},
    std::pair{"_NET_WM_WINDOW_TYPE_POPUP_MENU", &X11Atoms::netWmWindowTypePopupMenu},
    std::pair{"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &X11Atoms::netWmWindowTypeDropdownMenu},
    std::pair{"_NET_WM_WINDOW_TYPE_COMBO", &X11Atoms::netWmWindowTypeCombo},
    std::pair{"_NET_WM_WINDOW_TYPE_TOOLTIP", &X11Atoms::netWmWindowTypeTooltip},
    std::pair{"_NET_WM_WINDOW_TYPE_UTILITY", &X11Atoms::netWmWindowTypeUtility},
    std::pair{"UTF8_STRING", &X11Atoms::utf8String},
    std::pair{"_NET_WORKAREA", &X11Atoms::netWorkarea},
};

// The extensions whose requests the backend sends.
const std::array kUsedExtensions{&xcb_res_id, &xcb_randr_id, &xcb_input_id, &xcb_xkb_id};

// Long enough for a loaded machine; interning happens once per connection.
constexpr auto kInternDeadline = std::chrono::seconds(5);

}  // namespace

std::expected<std::unique_ptr<XcbConnection>, X11DesktopFailure> XcbConnection::open(const std::string& displayName) {
  // XCB takes an empty name to mean the inherited DISPLAY; the layer connects only where it is told to.
  if (displayName.empty()) {
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::displayUnavailable, "(no display name given)"});
  }
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(displayName.c_str(), &screenNumber);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::displayUnavailable, displayName});
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int index = 0; index < screenNumber && screens.rem > 0; ++index) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::displayUnavailable, displayName + " (no such screen)"});
  }
  std::unique_ptr<XcbConnection> opened(new XcbConnection(connection, screens.data->root));
  if (!opened->internAtoms() || !opened->learnExtensions()) {
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::connectionLost, displayName});
  }
  return opened;
}

XcbConnection::XcbConnection(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

XcbConnection::~XcbConnection() {
  pendingEvents_.clear();
  xcb_disconnect(connection_);
}

std::uint32_t XcbConnection::resourceBase() const { return xcb_get_setup(connection_)->resource_id_base; }
std::uint32_t XcbConnection::resourceMask() const { return xcb_get_setup(connection_)->resource_id_mask; }

bool XcbConnection::internAtoms() {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const auto& [name, member] : kInternedAtoms) {
    cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::string_view(name).size()), name));
  }
  const auto deadline = std::chrono::steady_clock::now() + kInternDeadline;
  for (std::size_t index = 0; index < cookies.size(); ++index) {
    auto interned = reply<xcb_intern_atom_reply_t>(cookies[index], deadline);
    if (!interned) return false;
    atoms_.*(kInternedAtoms[index].second) = (*interned)->atom;
  }
  return true;
}

bool XcbConnection::learnExtensions() {
  for (auto* id : kUsedExtensions) xcb_prefetch_extension_data(connection_, id);
  // Replies come in order: once this one is in, so are the extensions', and reading them no longer waits.
  const auto deadline = std::chrono::steady_clock::now() + kInternDeadline;
  return reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_), deadline).has_value();
}

XcbConnection::Extension XcbConnection::extension(xcb_extension_t* id) const {
  if (std::find(kUsedExtensions.begin(), kUsedExtensions.end(), id) == kUsedExtensions.end()) {
    foundation::contractViolation("XcbConnection: an extension not learned at open");
  }
  const auto* data = xcb_get_extension_data(connection_, id);
  if (data == nullptr || data->present == 0) return {};
  return {true, data->major_opcode, data->first_event};
}

bool XcbConnection::readAvailable() {
  while (auto* event = xcb_poll_for_event(connection_)) pendingEvents_.emplace_back(event);
  return !lost();
}

XcbReply<xcb_generic_event_t> XcbConnection::nextEvent() {
  if (pendingEvents_.empty()) readAvailable();
  if (pendingEvents_.empty()) return nullptr;
  auto event = std::move(pendingEvents_.front());
  pendingEvents_.pop_front();
  return event;
}

std::expected<XcbReply<void>, X11ReplyError> XcbConnection::waitForReply(unsigned int sequence, X11Deadline deadline) {
  using Outcome = std::expected<XcbReply<void>, X11ReplyError>;
  // A call whose own deadline comes first waits no longer than that: its caller has gone by then.
  deadline = foundation::withinBlockingCallDeadline(deadline);
  // The outcome once the reply (or its error) has been read from the socket.
  const auto taken = [&]() -> std::optional<Outcome> {
    // A broken connection answers "would not block" with neither reply nor error.
    if (lost()) return Outcome(std::unexpect, X11ReplyError{X11ReplyError::Kind::connectionLost});
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection_, sequence, &answer, &error) == 0) return std::nullopt;
    if (error != nullptr) {
      const std::uint8_t code = error->error_code;
      std::free(error);
      return Outcome(std::unexpect, X11ReplyError{X11ReplyError::Kind::protocolError, code});
    }
    if (answer == nullptr) return Outcome(std::unexpect, X11ReplyError{X11ReplyError::Kind::protocolError});
    return Outcome(XcbReply<void>(answer));
  };
  xcb_flush(connection_);
  for (;;) {
    if (auto outcome = taken()) return std::move(*outcome);
    // Reading the socket for events also files the replies it holds; look again before waiting.
    readAvailable();
    if (auto outcome = taken()) return std::move(*outcome);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // A reply that comes after all would otherwise be kept by XCB for good.
      xcb_discard_reply(connection_, sequence);
      return std::unexpected(X11ReplyError{X11ReplyError::Kind::deadlineExceeded});
    }
    pollfd socket{descriptor(), POLLIN, 0};
    if (::poll(&socket, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      return std::unexpected(X11ReplyError{X11ReplyError::Kind::connectionLost});
    }
  }
}

}  // namespace platform
