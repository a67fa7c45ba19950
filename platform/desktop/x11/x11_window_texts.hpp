#pragma once
// The texts and hints a window's client sets on it, read for many windows in one pipelined exchange:
// its title, the application it names and the window it is transient for.
#include <xcb/xcb.h>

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

// One entry per window asked, in order, with the set's fields; a window gone meanwhile has empty texts.
// A window without `_NET_WM_NAME` costs one more exchange for its WM_NAME. Fails only when the
// connection breaks or the deadline passes.
std::expected<std::vector<X11WindowTexts>, X11ReplyError> readWindowTexts(XcbConnection& connection,
                                                                          std::span<const xcb_window_t> windows,
                                                                          X11WindowTextSet set, X11Deadline deadline);

// The record with the texts that are present added.
RecordValue withWindowTexts(const RecordValue& record, const X11WindowTexts& texts);

}  // namespace platform
