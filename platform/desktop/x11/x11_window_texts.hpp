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

// One entry per window asked, in order; a window gone meanwhile has empty texts. Fails only when the
// connection breaks or the deadline passes.
std::expected<std::vector<X11WindowTexts>, X11ReplyError> readWindowTexts(XcbConnection& connection,
                                                                          std::span<const xcb_window_t> windows,
                                                                          X11Deadline deadline);

// The record with the texts that are present added.
RecordValue withWindowTexts(const RecordValue& record, const X11WindowTexts& texts);

}  // namespace platform
