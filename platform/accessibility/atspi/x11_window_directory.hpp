#pragma once
// X11WindowDirectory: the client windows of the X display as the accessibility client needs them to
// tell which window an accessibility element stands for and where it is: owner (X-Resource, never the
// client's own claim), title, frames, state. Coordinates are window-server coordinates: X root
// coordinates shifted so that the primary monitor's top-left corner is (0, 0), as the desktop layer's
// window records. Its own connection; every read waits at most the time-out it was given. Thread-safe.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

class XcbConnection;

struct X11ClientWindow {
  std::uint32_t window = 0;
  std::int32_t processID = 0;
  // _NET_WM_NAME, else WM_NAME.
  std::string title;
  // With the window manager's frame, less a client-side shadow: the window's bounds.
  DesktopRect outerFrame;
  // The client's content area (less a client-side shadow), where the toolkit's window coordinates start.
  DesktopRect contentFrame;
  // The client X window itself, shadow and all.
  DesktopRect clientFrame;
  bool hidden = false;
  // A mapped override-redirect window (a menu, a popover): the window manager keeps no record of it.
  bool popup = false;
  // Of type _NET_WM_WINDOW_TYPE_UTILITY: a palette or toolbox that floats over its application's windows.
  bool utility = false;
  // `_NET_WM_STATE_MAXIMIZED_HORZ` and `_VERT`: the window manager holds that dimension to the work area.
  bool maximizedHorizontally = false;
  bool maximizedVertically = false;
  friend bool operator==(const X11ClientWindow&, const X11ClientWindow&) = default;
};

class X11WindowDirectory {
 public:
  static std::expected<std::unique_ptr<X11WindowDirectory>, std::string> open(const std::string& displayName,
                                                                               std::chrono::milliseconds timeout);
  ~X11WindowDirectory();
  X11WindowDirectory(const X11WindowDirectory&) = delete;
  X11WindowDirectory& operator=(const X11WindowDirectory&) = delete;

  // The managed windows of a process (`_NET_CLIENT_LIST`), bottom to top in stacking order; an error
  // text when the server did not answer.
  std::expected<std::vector<X11ClientWindow>, std::string> windowsOf(std::int32_t processID);
  std::expected<std::optional<X11ClientWindow>, std::string> window(std::uint32_t windowID);
  // The popup windows of a process on the screen now (`popup`), bottom to top.
  std::expected<std::vector<X11ClientWindow>, std::string> popupsOf(std::int32_t processID);
  // Ask the window manager to move the window's outer frame to `origin`, or to give it that size,
  // leaving the other as it is (`_NET_MOVERESIZE_WINDOW`, in the convention `outerFrame` reads). The
  // window manager may refuse or adjust it; read the window again for what it did.
  std::expected<void, std::string> requestOuterOrigin(std::uint32_t windowID, DesktopPoint origin);
  // A window maximised in a dimension the size changes is un-maximised in it first (the window manager
  // holds a maximised window to the work area), and a later request for the size it had then maximises it
  // again, as the person had it.
  std::expected<void, std::string> requestOuterSize(std::uint32_t windowID, double width, double height);
  // `_NET_ACTIVE_WINDOW`; nullopt when none.
  std::expected<std::optional<std::uint32_t>, std::string> activeWindow();

 private:
  struct Atoms {
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netMoveresizeWindow = XCB_ATOM_NONE;
    xcb_atom_t netWmStateMaximizedHorz = XCB_ATOM_NONE;
    xcb_atom_t netWmStateMaximizedVert = XCB_ATOM_NONE;
  };
  // A window this directory un-maximised to resize it: its frame while maximised, and the dimensions it
  // was maximised in that the resize took away.
  struct Unmaximized {
    DesktopRect maximizedFrame;
    bool horizontally = false;
    bool vertically = false;
  };
  X11WindowDirectory(std::unique_ptr<XcbConnection> connection, Atoms atoms, std::chrono::milliseconds timeout);
  // Needs the lock held. `given`: the gravity and the flags of the values given.
  std::expected<void, std::string> sendMoveResize(std::uint32_t windowID, std::uint32_t given, double x, double y,
                                                  double width, double height);
  // Needs the lock held. A client message to the window manager.
  std::expected<void, std::string> sendToRoot(const xcb_client_message_event_t& message);
  // The windows that exist among those asked, in that order, and the origin their frames are given from.
  struct WindowsRead {
    std::vector<X11ClientWindow> windows;
    DesktopPoint origin;
  };
  std::expected<std::vector<X11ClientWindow>, std::string> read(const std::vector<xcb_window_t>& windows);
  std::expected<WindowsRead, std::string> readWithOrigin(const std::vector<xcb_window_t>& windows);
  std::expected<std::vector<xcb_window_t>, std::string> rootWindowList(xcb_atom_t property);
  // Needs the lock held. `_NET_WM_STATE` add or remove of the maximised states chosen.
  std::expected<void, std::string> sendMaximized(std::uint32_t windowID, bool add, bool horizontally, bool vertically);
  // Needs the lock held. The window once the window manager shows it without the maximised states it was
  // asked to drop, and its client has drawn its frame for that; the last read when the time-out passes.
  std::expected<X11ClientWindow, std::string> awaitUnmaximized(std::uint32_t windowID, const Unmaximized& dropped);

  // A move asked for: the client window's position before it and the one sent, until the window manager
  // has surely applied it.
  struct MoveInFlight {
    DesktopPoint from;
    DesktopPoint client;
    std::chrono::steady_clock::time_point until;
  };
  static constexpr std::chrono::seconds kMoveInFlight{1};

  std::mutex mutex_;
  std::unique_ptr<XcbConnection> connection_;
  Atoms atoms_;
  std::chrono::milliseconds timeout_;
  std::map<std::uint32_t, Unmaximized> unmaximized_;
  std::map<std::uint32_t, MoveInFlight> movesInFlight_;
};

}  // namespace platform
