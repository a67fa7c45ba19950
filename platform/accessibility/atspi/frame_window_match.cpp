#include "platform/accessibility/atspi/frame_window_match.hpp"

#include <cmath>
#include <vector>

namespace platform {

std::optional<std::uint32_t> matchFrameWindow(std::span<const X11ClientWindow> windows, std::string_view name,
                                              double width, double height) {
  std::vector<std::uint32_t> sized;
  std::vector<std::uint32_t> named;
  for (const auto& window : windows) {
    // Extents are whole pixels; a toolkit may round a fractional scale either way.
    if (std::abs(window.contentFrame.width - width) > 1 || std::abs(window.contentFrame.height - height) > 1) continue;
    sized.push_back(window.window);
    if (window.title == name) named.push_back(window.window);
  }
  if (named.size() == 1) return named.front();
  if (named.empty() && sized.size() == 1) return sized.front();
  return std::nullopt;
}

}  // namespace platform
