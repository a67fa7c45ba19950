#pragma once
// Which X window a window element stands for. AT-SPI names no window id, so the element is matched to
// its process's windows by title (the element's name) and size (the element's extents). Toolkits
// measure a window differently: the content area (less a shadow `_GTK_FRAME_EXTENTS` names), the
// window manager's frame included (GTK 3 adds `_NET_FRAME_EXTENTS`), or the content inside margins
// of a frame the toolkit draws itself and names to no one (GTK 4 without a compositing window
// manager). A window fits when one of these sizes is the element's. The one window with the title that
// fits wins; else the one window with the title; else, when no window has the title, the one window
// that fits. Anything else is no match, with a text that says why.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/accessibility/atspi/x11_window_directory.hpp"

namespace platform {

// The widest margin on each side a toolkit's own frame is taken to have.
inline constexpr double kMaximumToolkitFrameMargin = 64;

// Which of the window's frames the element's extents measure.
enum class MeasuredFrame { content, withWindowManagerFrame, insideToolkitMargins };

struct FrameWindowMatch {
  std::uint32_t window = 0;
  MeasuredFrame measured = MeasuredFrame::content;
  // Of insideToolkitMargins: the margins on each side, across and down.
  double marginX = 0;
  double marginY = 0;
  friend bool operator==(const FrameWindowMatch&, const FrameWindowMatch&) = default;
};

// Where on the screen the frame the element's extents measure lies: its window-relative extents are
// relative to it, whatever the toolkit counts in.
DesktopRect measuredFrame(const X11ClientWindow& window, const FrameWindowMatch& match);

std::expected<FrameWindowMatch, std::string> matchFrameWindow(std::span<const X11ClientWindow> windows,
                                                              std::string_view name, double width, double height);

}  // namespace platform
