#pragma once
// The pixel evidence of movement that does not rest on the whole overlap: patches of an interior band
// that match at one shift and nowhere else, a run of identical rows near the overlap's centre (the seam
// where an earlier and a later page can be joined), and the band of rows that changed while the rest of
// the region stood still.
#include <cstdint>
#include <functional>
#include <optional>

#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster.hpp"

namespace wayfern {

// Verified, unambiguous patches of the band's 4 × 4 grid, counted until `target`; 0 once `isCancelled`
// says so.
int uniqueStablePatchCount(const MacOSComputerScanScrollRaster& previous, const MacOSComputerScanScrollRaster& current,
                           const MacOSComputerScanScrollPixelRect& band, std::int64_t shift, int target,
                           const std::function<bool()>& isCancelled);

// The row of `current` nearest the overlap's centre inside a run of at least 12 rows identical at `shift`.
std::optional<std::int64_t> stableSeamRow(const MacOSComputerScanScrollRaster& previous, const MacOSComputerScanScrollRaster& current,
                                          std::int64_t shift, std::int64_t inset);

struct MacOSComputerScanScrollRowBand {
  std::int64_t top = 0;
  std::int64_t height = 0;
};

// The rows that differ at zero shift, widened by 4 on each side; only a band of at least 64 rows and less
// than 0.9 of the height.
std::optional<MacOSComputerScanScrollRowBand> changedRowBand(const MacOSComputerScanScrollRaster& previous,
                                                            const MacOSComputerScanScrollRaster& current);

}  // namespace wayfern
