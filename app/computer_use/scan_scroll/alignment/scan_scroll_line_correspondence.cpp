#include "app/computer_use/scan_scroll/alignment/scan_scroll_line_correspondence.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {

std::vector<int> correspondingLines(const std::vector<MacOSComputerScanScrollLine>& previousLines,
                                    const MacOSComputerScanScrollLine& line, double translation) {
  std::vector<int> matches;
  for (std::size_t index = 0; index < previousLines.size(); ++index) {
    auto moved = previousLines[index].frame;
    moved.y -= translation;
    const double tolerance = std::max(6.0, std::max(moved.height, line.frame.height) / 2);
    if (std::abs(midY(moved) - midY(line.frame)) <= tolerance && sharesColumn(moved, line.frame)) {
      matches.push_back(static_cast<int>(index));
    }
  }
  return matches;
}

MacOSComputerScanScrollPixelRect rasterRectOf(const ComputerWindowLocalBounds& frame, const ComputerWindowLocalBounds& bounds,
                                              std::uint32_t width, std::uint32_t height) {
  const double left = std::floor((frame.x - bounds.x) * width / bounds.width);
  const double top = std::floor((frame.y - bounds.y) * height / bounds.height);
  const double right = std::ceil((frame.x + frame.width - bounds.x) * width / bounds.width);
  const double bottom = std::ceil((frame.y + frame.height - bounds.y) * height / bounds.height);
  return {left, top, right - left, bottom - top};
}

ComputerWindowLocalBounds unionOf(const ComputerWindowLocalBounds& a, const ComputerWindowLocalBounds& b) {
  const double left = std::min(a.x, b.x);
  const double top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}

std::map<int, int> pixelVerifiedLinePairs(const MacOSComputerScanScrollPage& previous, const MacOSComputerScanScrollPage& current,
                                          double translation, std::int64_t shift,
                                          const MacOSComputerScanScrollRaster& previousRaster,
                                          const MacOSComputerScanScrollRaster& currentRaster) {
  std::map<int, int> pairs;
  std::map<int, int> claims;
  for (std::size_t index = 0; index < current.locatedLines.size(); ++index) {
    const auto& line = current.locatedLines[index];
    const auto matches = correspondingLines(previous.locatedLines, line, translation);
    if (matches.size() != 1) continue;
    auto moved = previous.locatedLines[static_cast<std::size_t>(matches.front())].frame;
    moved.y -= translation;
    const auto rect = rasterRectOf(unionOf(line.frame, moved), current.bounds, currentRaster.width(), currentRaster.height());
    if (rect.width < 4 || rect.height < 4) continue;
    const auto measured = score(currentRaster, shift, rect, 1, {}, previousRaster);
    if (!measured || !measured->isVerified()) continue;
    pairs[static_cast<int>(index)] = matches.front();
    ++claims[matches.front()];
  }
  std::erase_if(pairs, [&](const auto& pair) { return claims[pair.second] != 1; });
  return pairs;
}

}  // namespace wayfern
