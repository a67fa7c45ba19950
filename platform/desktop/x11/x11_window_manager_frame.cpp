#include "platform/desktop/x11/x11_window_manager_frame.hpp"

#include <algorithm>
#include <vector>

#include "platform/desktop/x11/x11_properties.hpp"

namespace platform {

namespace {

WindowManagerControls controlsAllowed(const X11Atoms& atoms, const std::vector<std::uint32_t>& actions) {
  const auto allows = [&](xcb_atom_t action) { return std::ranges::find(actions, action) != actions.end(); };
  return {allows(atoms.netWmActionClose), allows(atoms.netWmActionMinimize),
          allows(atoms.netWmActionMaximizeHorz) || allows(atoms.netWmActionMaximizeVert) ||
              allows(atoms.netWmActionFullscreen)};
}

}  // namespace

std::expected<WindowManagerFrame, X11ReplyError> readWindowManagerFrame(XcbConnection& connection, xcb_window_t window,
                                                                       X11Deadline deadline) {
  const auto& atoms = connection.atoms();
  const auto attributesCookie = xcb_get_window_attributes(connection.raw(), window);
  const auto extentsCookie = requestProperty(connection.raw(), window, atoms.netFrameExtents, XCB_ATOM_CARDINAL, 4);
  const auto actionsCookie = requestProperty(connection.raw(), window, atoms.netWmAllowedActions, XCB_ATOM_ATOM);
  // Every reply is taken, so none is left behind for a later exchange to trip over.
  auto attributes = connection.reply<xcb_get_window_attributes_reply_t>(attributesCookie, deadline);
  auto extents = connection.reply<xcb_get_property_reply_t>(extentsCookie, deadline);
  auto actions = connection.reply<xcb_get_property_reply_t>(actionsCookie, deadline);
  if (!attributes) return std::unexpected(attributes.error());
  if (!extents) return std::unexpected(extents.error());
  if (!actions) return std::unexpected(actions.error());

  WindowManagerFrame frame;
  frame.overrideRedirect = (*attributes)->override_redirect != 0;
  const auto frameExtents = frameExtentsOf(propertyValues(extents->get(), XCB_ATOM_CARDINAL));
  frame.drawnByWindowManager =
      !frame.overrideRedirect && std::ranges::any_of(frameExtents, [](double extent) { return extent > 0; });
  const auto allowed = propertyValues(actions->get(), XCB_ATOM_ATOM);
  if (!frame.overrideRedirect && allowed.present()) frame.controls = controlsAllowed(atoms, allowed.values);
  return frame;
}

}  // namespace platform
