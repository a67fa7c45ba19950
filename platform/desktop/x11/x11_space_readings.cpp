#include "platform/desktop/x11/x11_space_readings.hpp"

#include <algorithm>

namespace platform {

std::expected<X11WindowSpaceReading, X11ReplyError> readWindowSpace(XcbConnection& connection, xcb_window_t window,
                                                                   X11Deadline deadline) {
  const auto statesCookie = requestProperty(connection.raw(), window, connection.atoms().netWmState, XCB_ATOM_ATOM);
  const auto desktopCookie =
      requestProperty(connection.raw(), window, connection.atoms().netWmDesktop, XCB_ATOM_CARDINAL, 1);
  auto states = connection.reply<xcb_get_property_reply_t>(statesCookie, deadline);
  auto desktop = connection.reply<xcb_get_property_reply_t>(desktopCookie, deadline);
  if (!states) return std::unexpected(states.error());
  if (!desktop) return std::unexpected(desktop.error());
  const auto stateAtoms = propertyValues(states->get(), XCB_ATOM_ATOM).values;
  return X11WindowSpaceReading{
      std::ranges::find(stateAtoms, connection.atoms().netWmStateFullscreen) != stateAtoms.end(),
      propertyValues(desktop->get(), XCB_ATOM_CARDINAL)};
}

std::expected<std::optional<std::uint32_t>, X11ReplyError> readNumberOfDesktops(XcbConnection& connection,
                                                                                X11Deadline deadline) {
  auto reply = connection.reply<xcb_get_property_reply_t>(
      requestProperty(connection.raw(), connection.root(), connection.atoms().netNumberOfDesktops, XCB_ATOM_CARDINAL, 1),
      deadline);
  if (!reply) return std::unexpected(reply.error());
  return propertyValues(reply->get(), XCB_ATOM_CARDINAL).first();
}

std::optional<std::uint32_t> X11SpaceReadings::numberOfDesktops() const {
  std::lock_guard lock(mutex_);
  return numberOfDesktops_;
}

void X11SpaceReadings::setNumberOfDesktops(std::optional<std::uint32_t> count) {
  std::lock_guard lock(mutex_);
  numberOfDesktops_ = count;
}

void X11SpaceReadings::forgetAll() {
  windows_.clear();
  std::lock_guard lock(mutex_);
  numberOfDesktops_.reset();
}

}  // namespace platform
