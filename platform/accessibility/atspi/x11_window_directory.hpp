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
  std::expected<void, std::string> requestOuterSize(std::uint32_t windowID, double width, double height);
  // `_NET_ACTIVE_WINDOW`; nullopt when none.
  std::expected<std::optional<std::uint32_t>, std::string> activeWindow();

 private:
  struct Atoms {
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netMoveresizeWindow = XCB_ATOM_NONE;
  };
  X11WindowDirectory(std::unique_ptr<XcbConnection> connection, Atoms atoms, std::chrono::milliseconds timeout);
  // Needs the lock held.
  std::expected<void, std::string> sendMoveResize(std::uint32_t windowID, std::uint32_t given, double x, double y,
                                                  double width, double height);
  std::expected<std::vector<X11ClientWindow>, std::string> read(const std::vector<xcb_window_t>& windows);
  std::expected<std::vector<xcb_window_t>, std::string> rootWindowList(xcb_atom_t property);

  std::mutex mutex_;
  std::unique_ptr<XcbConnection> connection_;
  Atoms atoms_;
  std::chrono::milliseconds timeout_;
};

}  // namespace platform
