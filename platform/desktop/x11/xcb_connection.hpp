#pragma once
// XcbConnection: one XCB connection whose every reply is awaited under a deadline, never past the one
// of the call the thread serves. XCB itself only
// blocks without a limit; here a reply is polled for, the socket waited on with poll() for at most the
// time left, and events read meanwhile are kept for `nextEvent`. A broken connection is reported as
// `connectionLost` and never ends the process (XCB, unlike Xlib's default handler, never exits).
//
// One thread at a time: the owner serialises its calls.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop/x11/x11_desktop_failure.hpp"

namespace platform {

struct FreeDeleter {
  void operator()(void* pointer) const noexcept { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

using X11Deadline = std::chrono::steady_clock::time_point;

// Why one reply did not come: the server answered with an error (its code), the deadline passed, or
// the connection is gone.
struct X11ReplyError {
  enum class Kind { protocolError, deadlineExceeded, connectionLost };
  Kind kind;
  std::uint8_t errorCode = 0;
};

// A protocol error concerns one request (a window gone, say); the others end the whole exchange.
inline bool endsTheExchange(const X11ReplyError& error) { return error.kind != X11ReplyError::Kind::protocolError; }

// A record: the atoms the backend reads or watches, interned once per connection.
struct X11Atoms {
  xcb_atom_t wmState = XCB_ATOM_NONE;
  xcb_atom_t gtkFrameExtents = XCB_ATOM_NONE;
  xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
  xcb_atom_t netClientList = XCB_ATOM_NONE;
  xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
  xcb_atom_t gtkApplicationID = XCB_ATOM_NONE;
  xcb_atom_t netCurrentDesktop = XCB_ATOM_NONE;
  xcb_atom_t netFrameExtents = XCB_ATOM_NONE;
  xcb_atom_t netNumberOfDesktops = XCB_ATOM_NONE;
  xcb_atom_t netWmDesktop = XCB_ATOM_NONE;
  xcb_atom_t netWmName = XCB_ATOM_NONE;
  xcb_atom_t netWmAllowedActions = XCB_ATOM_NONE;
  xcb_atom_t netWmActionClose = XCB_ATOM_NONE;
  xcb_atom_t netWmActionMinimize = XCB_ATOM_NONE;
  xcb_atom_t netWmActionMaximizeHorz = XCB_ATOM_NONE;
  xcb_atom_t netWmActionMaximizeVert = XCB_ATOM_NONE;
  xcb_atom_t netWmActionFullscreen = XCB_ATOM_NONE;
  xcb_atom_t netWmState = XCB_ATOM_NONE;
  xcb_atom_t netWmStateAbove = XCB_ATOM_NONE;
  xcb_atom_t netWmStateFullscreen = XCB_ATOM_NONE;
  xcb_atom_t netWmStateHidden = XCB_ATOM_NONE;
  xcb_atom_t netWmStateModal = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowOpacity = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowTypeDesktop = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowTypeDock = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowTypeMenu = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowTypePopupMenu = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowTypeDropdownMenu = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowTypeCombo = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowTypeTooltip = XCB_ATOM_NONE;
  xcb_atom_t netWmWindowTypeUtility = XCB_ATOM_NONE;
  xcb_atom_t utf8String = XCB_ATOM_NONE;
  xcb_atom_t netWorkarea = XCB_ATOM_NONE;
};

class XcbConnection {
 public:
  // Connects to `displayName` (":3"); an empty name fails rather than fall back to an inherited DISPLAY.
  static std::expected<std::unique_ptr<XcbConnection>, X11DesktopFailure> open(const std::string& displayName);
  ~XcbConnection();
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;

  xcb_connection_t* raw() const { return connection_; }
  xcb_window_t root() const { return root_; }
  int descriptor() const { return xcb_get_file_descriptor(connection_); }
  bool lost() const { return xcb_connection_has_error(connection_) != 0; }
  // The base of this client's resource ids, and the mask of the bits a client may choose.
  std::uint32_t resourceBase() const;
  std::uint32_t resourceMask() const;

  // The reply to request `sequence`, or why it did not come by `deadline` (or by the deadline of the
  // blocking call this thread runs, when that comes first: foundation/concurrency/call_deadline.hpp).
  std::expected<XcbReply<void>, X11ReplyError> waitForReply(unsigned int sequence, X11Deadline deadline);
  template <typename Reply, typename Cookie>
  std::expected<XcbReply<Reply>, X11ReplyError> reply(Cookie cookie, X11Deadline deadline) {
    auto raw = waitForReply(cookie.sequence, deadline);
    if (!raw) return std::unexpected(raw.error());
    return XcbReply<Reply>(static_cast<Reply*>(raw->release()));
  }

  const X11Atoms& atoms() const { return atoms_; }
  // The major opcode and first event of an extension the backend uses (X-Resource, RandR, XInput),
  // when the server has it. XCB would ask the server about an extension the first time a request of
  // it is sent, waiting without a limit; `open` asks about all of them at once, under a deadline.
  struct Extension {
    bool present = false;
    std::uint8_t majorOpcode = 0;
    std::uint8_t firstEvent = 0;
  };
  Extension extension(xcb_extension_t* id) const;

  // An event read while waiting, or one the socket holds now; nullptr when none is ready.
  XcbReply<xcb_generic_event_t> nextEvent();
  // Reads what the socket holds into events; false when the connection is gone.
  bool readAvailable();
  // Whether an event is ready to take. Events read along with a reply wait in the connection's queue,
  // where a poll of the socket does not see them.
  bool hasEventReady() {
    readAvailable();
    return !pendingEvents_.empty();
  }
  // Sends what is queued.
  void flush() { xcb_flush(connection_); }

 private:
  explicit XcbConnection(xcb_connection_t* connection, xcb_window_t root);
  // False when the connection broke or the server did not answer in time.
  bool internAtoms();
  bool learnExtensions();

  xcb_connection_t* connection_;
  xcb_window_t root_;
  X11Atoms atoms_;
  std::deque<XcbReply<xcb_generic_event_t>> pendingEvents_;
};

}  // namespace platform
