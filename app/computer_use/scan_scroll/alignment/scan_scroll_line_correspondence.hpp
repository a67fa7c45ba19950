#pragma once
// Which line of the previous page a line of the current page shows once the content moved by a
// translation, and the pairs whose pixels agree at the matching raster shift: how the alignment and the
// continuation anchor both tell the text accumulator which lines it has already seen.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"

namespace wayfern {

// Indices of the previous lines whose frame, moved up by `translation` points, lies in the same column as
// `line` with mid-points within max(6, half the larger height).
std::vector<int> correspondingLines(const std::vector<MacOSComputerScanScrollLine>& previousLines,
                                    const MacOSComputerScanScrollLine& line, double translation);

// A frame of the region `bounds` in pixels of a raster of `width` × `height`, rounded outward.
MacOSComputerScanScrollPixelRect rasterRectOf(const ComputerWindowLocalBounds& frame, const ComputerWindowLocalBounds& bounds,
                                              std::uint32_t width, std::uint32_t height);

// The union of two frames.
ComputerWindowLocalBounds unionOf(const ComputerWindowLocalBounds& a, const ComputerWindowLocalBounds& b);

// Current line index → previous line index for each current line with exactly one corresponding previous
// line whose union with it (in raster pixels, at least 4 × 4) verifies at `shift`; previous lines claimed
// by more than one current line are dropped.
std::map<int, int> pixelVerifiedLinePairs(const MacOSComputerScanScrollPage& previous, const MacOSComputerScanScrollPage& current,
                                          double translation, std::int64_t shift,
                                          const MacOSComputerScanScrollRaster& previousRaster,
                                          const MacOSComputerScanScrollRaster& currentRaster);

}  // namespace wayfern
