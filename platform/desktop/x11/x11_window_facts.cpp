#include "platform/desktop/x11/x11_window_facts.hpp"

#include <xcb/res.h>

#include <algorithm>
#include <limits>
#include <string>

#include "platform/desktop/x11/x11_properties.hpp"

namespace platform {
namespace {

struct FactRequests {
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_property_cookie_t frameExtents;
  xcb_get_property_cookie_t clientShadow;
  xcb_get_property_cookie_t states;
  xcb_get_property_cookie_t wmState;
  xcb_get_property_cookie_t types;
  xcb_get_property_cookie_t opacity;
  xcb_res_query_client_ids_cookie_t owner;
};

xcb_res_query_client_ids_cookie_t requestClientProcessID(xcb_connection_t* connection, std::uint32_t resource) {
  const xcb_res_client_id_spec_t spec{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  return xcb_res_query_client_ids(connection, 1, &spec);
}

std::optional<std::int32_t> processIDIn(const xcb_res_query_client_ids_reply_t* reply) {
  for (auto ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 && ids.data->length >= 4) {
      const auto pid = *xcb_res_client_id_value_value(ids.data);
      if (pid > 0 && pid <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return static_cast<std::int32_t>(pid);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool isMinimizedWindow(const X11Atoms& atoms, std::span<const xcb_atom_t> states, std::optional<std::uint32_t> wmState) {
  // The WM_STATE of a window the window manager has iconified.
  constexpr std::uint32_t kIconicState = 3;
  return wmState == kIconicState || std::ranges::find(states, atoms.netWmStateHidden) != states.end();
}

std::expected<std::vector<X11WindowFacts>, X11ReplyError> readWindowFacts(XcbConnection& connection,
                                                                          std::span<const xcb_window_t> windows,
                                                                          X11Deadline deadline) {
  xcb_connection_t* raw = connection.raw();
  std::vector<FactRequests> requests;
  requests.reserve(windows.size());
  for (const xcb_window_t window : windows) {
    requests.push_back({
        xcb_get_geometry(raw, window),
        xcb_translate_coordinates(raw, window, connection.root(), 0, 0),
        xcb_get_window_attributes(raw, window),
        requestProperty(raw, window, connection.atoms().netFrameExtents, XCB_ATOM_CARDINAL, 4),
        requestProperty(raw, window, connection.atoms().gtkFrameExtents, XCB_ATOM_CARDINAL, 4),
        requestProperty(raw, window, connection.atoms().netWmState, XCB_ATOM_ATOM),
        requestProperty(raw, window, connection.atoms().wmState, connection.atoms().wmState, 2),
        requestProperty(raw, window, connection.atoms().netWmWindowType, XCB_ATOM_ATOM),
        requestProperty(raw, window, connection.atoms().netWmWindowOpacity, XCB_ATOM_CARDINAL, 1),
        requestClientProcessID(raw, window),
    });
  }

  std::vector<X11WindowFacts> facts;
  std::optional<X11ReplyError> failure;
  // Every reply is collected even after a window turned out to be gone, so none is left behind.
  const auto collect = [&]<typename Reply, typename Cookie>(Cookie cookie) -> XcbReply<Reply> {
    auto reply = connection.reply<Reply>(cookie, deadline);
    if (!reply) {
      if (endsTheExchange(reply.error()) && !failure) failure = reply.error();
      return nullptr;
    }
    return std::move(*reply);
  };
  for (std::size_t index = 0; index < windows.size(); ++index) {
    const auto& request = requests[index];
    auto geometry = collect.operator()<xcb_get_geometry_reply_t>(request.geometry);
    auto origin = collect.operator()<xcb_translate_coordinates_reply_t>(request.origin);
    auto attributes = collect.operator()<xcb_get_window_attributes_reply_t>(request.attributes);
    auto frameExtents = collect.operator()<xcb_get_property_reply_t>(request.frameExtents);
    auto clientShadow = collect.operator()<xcb_get_property_reply_t>(request.clientShadow);
    auto states = collect.operator()<xcb_get_property_reply_t>(request.states);
    auto wmState = collect.operator()<xcb_get_property_reply_t>(request.wmState);
    auto types = collect.operator()<xcb_get_property_reply_t>(request.types);
    auto opacity = collect.operator()<xcb_get_property_reply_t>(request.opacity);
    auto owner = collect.operator()<xcb_res_query_client_ids_reply_t>(request.owner);
    if (failure || !geometry || !origin || !attributes) continue;

    X11WindowFacts window;
    window.window = windows[index];
    const auto frame = frameExtentsOf(propertyValues(frameExtents.get(), XCB_ATOM_CARDINAL));
    const auto shadow = frameExtentsOf(propertyValues(clientShadow.get(), XCB_ATOM_CARDINAL));
    window.outerFrame = DesktopRect{
        double(origin->dst_x) - frame[0] + shadow[0],
        double(origin->dst_y) - frame[2] + shadow[2],
        double(geometry->width) + frame[0] + frame[1] - shadow[0] - shadow[1],
        double(geometry->height) + frame[2] + frame[3] - shadow[2] - shadow[3],
    };
    window.clientShadow = shadow;
    window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    window.overrideRedirect = attributes->override_redirect != 0;
    if (owner) window.ownerProcessID = processIDIn(owner.get());
    for (const auto value : propertyValues(states.get(), XCB_ATOM_ATOM).values) window.states.push_back(value);
    window.wmState = propertyValues(wmState.get(), connection.atoms().wmState).first();
    for (const auto value : propertyValues(types.get(), XCB_ATOM_ATOM).values) window.types.push_back(value);
    if (const auto value = propertyValues(opacity.get(), XCB_ATOM_CARDINAL).first()) {
      window.alpha = double(*value) / double(std::numeric_limits<std::uint32_t>::max());
    }
    facts.push_back(std::move(window));
  }
  if (failure) return std::unexpected(*failure);
  return facts;
}

std::expected<std::optional<std::int32_t>, X11ReplyError> readClientProcessID(XcbConnection& connection,
                                                                              std::uint32_t resource,
                                                                              X11Deadline deadline) {
  const std::uint32_t one[] = {resource};
  return std::move(readClientProcessIDs(connection, one, deadline).front());
}

std::vector<std::expected<std::optional<std::int32_t>, X11ReplyError>> readClientProcessIDs(
    XcbConnection& connection, std::span<const std::uint32_t> resources, X11Deadline deadline) {
  std::vector<xcb_res_query_client_ids_cookie_t> cookies;
  cookies.reserve(resources.size());
  for (const auto resource : resources) cookies.push_back(requestClientProcessID(connection.raw(), resource));
  std::vector<std::expected<std::optional<std::int32_t>, X11ReplyError>> owners;
  owners.reserve(cookies.size());
  for (const auto cookie : cookies) {
    auto reply = connection.reply<xcb_res_query_client_ids_reply_t>(cookie, deadline);
    if (reply) {
      owners.emplace_back(processIDIn(reply->get()));
    } else {
      owners.emplace_back(std::unexpected(reply.error()));
    }
  }
  return owners;
}

bool isDesktopWindow(const XcbConnection& connection, const X11WindowFacts& facts) {
  return std::ranges::find(facts.types, connection.atoms().netWmWindowTypeDesktop) != facts.types.end();
}

std::int64_t windowLayer(const XcbConnection& connection, const X11WindowFacts& facts) {
  const auto& atoms = connection.atoms();
  const auto hasType = [&](xcb_atom_t type) { return std::ranges::find(facts.types, type) != facts.types.end(); };
  const auto hasState = [&](xcb_atom_t state) { return std::ranges::find(facts.states, state) != facts.states.end(); };
  if (hasType(atoms.netWmWindowTypeTooltip)) return kHelpWindowLevel;
  if (hasType(atoms.netWmWindowTypePopupMenu) || hasType(atoms.netWmWindowTypeDropdownMenu) ||
      hasType(atoms.netWmWindowTypeCombo) || facts.overrideRedirect) {
    return kPopUpMenuWindowLevel;
  }
  if (isDesktopWindow(connection, facts)) return kDesktopWindowLevel;
  if (hasType(atoms.netWmWindowTypeDock)) return kDockWindowLevel;
  if (hasType(atoms.netWmWindowTypeUtility)) return kUtilityWindowLevel;
  if (hasState(atoms.netWmStateModal)) return kModalPanelWindowLevel;
  if (hasType(atoms.netWmWindowTypeMenu)) return kTornOffMenuWindowLevel;
  if (hasState(atoms.netWmStateAbove)) return kFloatingWindowLevel;
  return kNormalWindowLevel;
}

RecordValue windowRecord(const XcbConnection& connection, const X11WindowFacts& facts, DesktopPoint origin) {
  const DesktopRect bounds{facts.outerFrame.x - origin.x, facts.outerFrame.y - origin.y, facts.outerFrame.width,
                           facts.outerFrame.height};
  RecordValue::Dictionary entries{{std::string(window_record_key::windowNumber), RecordValue::integer(facts.window)}};
  if (facts.ownerProcessID) {
    entries.emplace_back(std::string(window_record_key::ownerPID), RecordValue::integer(*facts.ownerProcessID));
  }
  entries.emplace_back(std::string(window_record_key::bounds), boundsRecord(bounds));
  const auto& shadow = facts.clientShadow;
  if (std::ranges::any_of(shadow, [](double extent) { return extent != 0; })) {
    const DesktopRect shadowed{bounds.x - shadow[0], bounds.y - shadow[2], bounds.width + shadow[0] + shadow[1],
                               bounds.height + shadow[2] + shadow[3]};
    entries.emplace_back(std::string(window_record_key::boundsWithClientShadow), boundsRecord(shadowed));
  }
  entries.emplace_back(std::string(window_record_key::layer), RecordValue::integer(windowLayer(connection, facts)));
  entries.emplace_back(std::string(window_record_key::isOnScreen), RecordValue::boolean(facts.viewable));
  entries.emplace_back(std::string(window_record_key::isMinimized),
                       RecordValue::boolean(isMinimizedWindow(connection.atoms(), facts.states, facts.wmState)));
  entries.emplace_back(std::string(window_record_key::alpha), RecordValue::real(facts.alpha));
  return RecordValue::dictionary(std::move(entries));
}

}  // namespace platform
