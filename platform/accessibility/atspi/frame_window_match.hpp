#pragma once
// Which X window a window element stands for. AT-SPI names no window id, so a process's windows are
// matched to the element by title (the element's name) and content size (the element's extents):
// the one window with both, else the one window of that size; none when no window or several fit.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/accessibility/atspi/x11_window_directory.hpp"

namespace platform {

std::optional<std::uint32_t> matchFrameWindow(std::span<const X11ClientWindow> windows, std::string_view name,
                                              double width, double height);

}  // namespace platform
