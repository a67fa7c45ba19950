#pragma once
// The texts and hints a window's client sets on it, read for many windows in one pipelined exchange:
// its title, the application it names and the window it is transient for.
#include <xcb/xcb.h>

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/desktop/record_value.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

struct X11WindowTexts {
  // `_NET_WM_NAME`, else WM_NAME.
  std::optional<std::string> title;
  // `_GTK_APPLICATION_ID`.
  std::optional<std::string> applicationID;
  // The class half of WM_CLASS.
  std::optional<std::string> windowClass;
  std::optional<xcb_window_t> transientFor;
};

// What to read: the title and application (a listing), or only the transient-for hint (associations).
enum class X11WindowTextSet { titleAndApplication, transientFor };

// The requests sent and not yet answered, so a caller can send others before it waits.
struct X11WindowTextRequests {
  X11WindowTextSet set = X11WindowTextSet::titleAndApplication;
  std::vector<xcb_window_t> windows;
  // Per window: the title, application id and class, or the transient-for hint alone.
  std::vector<std::array<xcb_get_property_cookie_t, 3>> cookies;
};

X11WindowTextRequests requestWindowTexts(XcbConnection& connection, std::span<const xcb_window_t> windows,
                                         X11WindowTextSet set);
// One entry per window asked, in order, with the set's fields; a window gone meanwhile has empty texts.
// A window without `_NET_WM_NAME` costs one more exchange for its WM_NAME. Fails only when the
// connection breaks or the deadline passes; every reply is collected either way.
std::expected<std::vector<X11WindowTexts>, X11ReplyError> collectWindowTexts(XcbConnection& connection,
                                                                             const X11WindowTextRequests& requests,
                                                                             X11Deadline deadline);
std::expected<std::vector<X11WindowTexts>, X11ReplyError> readWindowTexts(XcbConnection& connection,
                                                                          std::span<const xcb_window_t> windows,
                                                                          X11WindowTextSet set, X11Deadline deadline);

// The record with the texts that are present added.
RecordValue withWindowTexts(const RecordValue& record, const X11WindowTexts& texts);

}  // namespace platform
