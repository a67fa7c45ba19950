#pragma once
// A page cut down to a band of its raster's rows, as the alignment of a region where only that band
// moved looks at it: the band's image, bounds, lines and fingerprint, nothing else of the observation.
#include <optional>

#include "app/computer_use/scan_scroll/alignment/scan_scroll_motion_evidence.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"

namespace wayfern {

// Nothing when the band misses the raster or its image cannot be encoded.
std::optional<MacOSComputerScanScrollPage> pageCroppedToBand(const MacOSComputerScanScrollPage& page,
                                                            const MacOSComputerScanScrollRaster& raster,
                                                            const MacOSComputerScanScrollRowBand& band);

}  // namespace wayfern
