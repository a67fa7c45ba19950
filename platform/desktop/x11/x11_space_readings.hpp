#pragma once
// X11SpaceReadings: what a window's spaces are made of (whether `_NET_WM_STATE` holds full screen,
// and its `_NET_WM_DESKTOP`) and the root's `_NET_NUMBER_OF_DESKTOPS`, as the event reader last read
// them. The reader keeps an entry only while it watches the property notices that change it: it reads
// a window's entry after selecting the window's notices, reads it again on each notice, and drops it
// when it stops watching the window, when the window goes, when a reading fails and when its
// connection breaks. So an entry here is as current as the reader, and repeated space queries need
// no round trip to the server; a window without an entry is read afresh. Any thread.
#include <xcb/xcb.h>

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>

#include "platform/desktop/x11/x11_kept_readings.hpp"
#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

struct X11WindowSpaceReading {
  bool fullscreen = false;
  X11PropertyValues desktop;
  friend bool operator==(const X11WindowSpaceReading&, const X11WindowSpaceReading&) = default;
};

// One exchange each, on whichever connection asks.
std::expected<X11WindowSpaceReading, X11ReplyError> readWindowSpace(XcbConnection& connection, xcb_window_t window,
                                                                   X11Deadline deadline);
// Nothing inside when the root has no such property.
std::expected<std::optional<std::uint32_t>, X11ReplyError> readNumberOfDesktops(XcbConnection& connection,
                                                                                X11Deadline deadline);

class X11SpaceReadings {
 public:
  std::optional<X11WindowSpaceReading> window(xcb_window_t window) const { return windows_.of(window); }
  // Known only after a successful reading that found the property.
  std::optional<std::uint32_t> numberOfDesktops() const;

  // The reader's side.
  void setWindow(xcb_window_t window, std::optional<X11WindowSpaceReading> reading) {
    windows_.set(window, std::move(reading));
  }
  void setNumberOfDesktops(std::optional<std::uint32_t> count);
  void forgetAll();

 private:
  X11KeptReadings<X11WindowSpaceReading> windows_;
  mutable std::mutex mutex_;  // the number of desktops
  std::optional<std::uint32_t> numberOfDesktops_;
};

}  // namespace platform
