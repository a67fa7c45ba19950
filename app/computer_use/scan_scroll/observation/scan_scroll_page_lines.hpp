#pragma once
// The text side of one page observation: which elements of the visible tree become lines of the region,
// how recognised lines join them without repeating one, the fingerprint of what the tree shows in the
// region, and the pixel rectangle of the region in a capture.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/inspect/visible_tree_reader.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_line.hpp"

namespace wayfern {

// "AXRow", "AXListItem" and "AXCell": an element that is one unit of a list's content.
bool isRowLikeRole(std::string_view role);

// The elements in the region that are not containers or text areas, with both frames, ordered top to
// bottom then left to right: a row-like element with its whole frame (it may reach past the region), any
// other only when it lies wholly inside, by its visible frame. Elements without text give no line.
std::vector<MacOSComputerScanScrollLine> collectAccessibilityLines(const MacOSComputerVisibleTree& tree,
                                                                   const ComputerWindowLocalBounds& region);

// The accessibility lines, then each recognised line that does not repeat a line already kept (equal
// folded text and frames overlapping by at least 0.35 of the smaller frame), top to bottom then left to
// right, stably.
std::vector<MacOSComputerScanScrollLine> mergeLines(std::vector<MacOSComputerScanScrollLine> accessibility,
                                                    const std::vector<MacOSComputerScanScrollLine>& recognised);

// One "role|text|x,y,w,h" entry per element whose visible frame meets the region, in tree order, joined
// with line feeds; the text is the element's first 192 characters, the frame window-local with one
// decimal, truncated toward zero.
std::string makeAccessibilityFingerprint(const MacOSComputerVisibleTree& tree, const ComputerWindowLocalBounds& region);

// The region's pixels in an image of `imageWidth` × `imageHeight` pixels taken of a window measuring
// `windowWidth` × `windowHeight` points: the region scaled and rounded outwards. Nothing when it does
// not lie wholly inside the image.
struct MacOSComputerScanScrollRegionPixels {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scaleX = 1;
  double scaleY = 1;
  friend bool operator==(const MacOSComputerScanScrollRegionPixels&, const MacOSComputerScanScrollRegionPixels&) = default;
};
std::optional<MacOSComputerScanScrollRegionPixels> regionPixelRect(const ComputerWindowLocalBounds& region, std::uint32_t imageWidth,
                                                                std::uint32_t imageHeight, double windowWidth, double windowHeight);

}  // namespace wayfern
