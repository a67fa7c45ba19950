#include "platform/accessibility/atspi/frame_window_match.hpp"

#include <cmath>
#include <optional>
#include <vector>

namespace platform {
namespace {

// Extents are whole pixels; a toolkit may round a fractional scale either way.
constexpr double kRounding = 1;
// How many windows a failure lists.
constexpr std::size_t kListedWindows = 8;

bool near(double first, double second) { return std::abs(first - second) <= kRounding; }

std::optional<FrameWindowMatch> fit(const X11ClientWindow& window, double width, double height) {
  const auto& content = window.contentFrame;
  if (near(content.width, width) && near(content.height, height)) return FrameWindowMatch{window.window};
  const auto& outer = window.outerFrame;
  if (near(outer.width, width) && near(outer.height, height)) {
    return FrameWindowMatch{window.window, MeasuredFrame::withWindowManagerFrame};
  }
  // A frame the toolkit draws itself and names to no one: margins as wide across as down.
  const double across = content.width - width;
  const double down = content.height - height;
  const bool margins = across > kRounding && down > kRounding && near(across, down) &&
                       across <= 2 * kMaximumToolkitFrameMargin && down <= 2 * kMaximumToolkitFrameMargin;
  if (margins) return FrameWindowMatch{window.window, MeasuredFrame::insideToolkitMargins, across / 2, down / 2};
  return std::nullopt;
}

std::string sizeText(double width, double height) {
  return std::to_string(std::lround(width)) + "x" + std::to_string(std::lround(height));
}

std::string listed(std::span<const X11ClientWindow> windows) {
  std::string text;
  for (std::size_t index = 0; index < windows.size() && index < kListedWindows; ++index) {
    const auto& window = windows[index];
    text += (index == 0 ? ": " : "; ") + std::to_string(window.window) + " \"" + window.title + "\" " +
            sizeText(window.contentFrame.width, window.contentFrame.height) + ", framed " +
            sizeText(window.outerFrame.width, window.outerFrame.height);
  }
  if (windows.size() > kListedWindows) text += "; and " + std::to_string(windows.size() - kListedWindows) + " more";
  return text;
}

}  // namespace

DesktopRect measuredFrame(const X11ClientWindow& window, const FrameWindowMatch& match) {
  switch (match.measured) {
    case MeasuredFrame::content: return window.contentFrame;
    case MeasuredFrame::withWindowManagerFrame: return window.outerFrame;
    case MeasuredFrame::insideToolkitMargins: {
      const auto& content = window.contentFrame;
      return {content.x + match.marginX, content.y + match.marginY, content.width - 2 * match.marginX,
              content.height - 2 * match.marginY};
    }
  }
  return window.contentFrame;
}

std::expected<FrameWindowMatch, std::string> matchFrameWindow(std::span<const X11ClientWindow> windows,
                                                              std::string_view name, double width, double height) {
  if (windows.empty()) return std::unexpected(std::string("the process has no window the window manager lists"));
  std::vector<FrameWindowMatch> fitting;
  std::vector<FrameWindowMatch> named;
  std::vector<FrameWindowMatch> namedFitting;
  for (const auto& window : windows) {
    const bool hasName = !name.empty() && window.title == name;
    const auto fits = fit(window, width, height);
    if (hasName) named.push_back(fits.value_or(FrameWindowMatch{window.window}));
    if (fits) fitting.push_back(*fits);
    if (hasName && fits) namedFitting.push_back(*fits);
  }
  if (namedFitting.size() == 1) return namedFitting.front();
  // The title alone when the toolkit measures its window in a way none of the sizes above is.
  if (named.size() == 1 && namedFitting.empty()) return named.front();
  if (named.empty() && fitting.size() == 1) return fitting.front();

  const std::string title = "the title \"" + std::string(name) + "\"";
  const std::string size = "the size " + sizeText(width, height);
  if (namedFitting.size() > 1) {
    return std::unexpected(std::to_string(namedFitting.size()) + " windows have " + title + " and " + size +
                           listed(windows));
  }
  if (named.size() > 1) {
    return std::unexpected(std::to_string(named.size()) + " windows have " + title + ", none " + size + listed(windows));
  }
  if (fitting.size() > 1) {
    return std::unexpected(std::to_string(fitting.size()) + " windows have " + size + ", none " + title + listed(windows));
  }
  return std::unexpected("no window of the process has " + title + " or " + size + listed(windows));
}

}  // namespace platform
