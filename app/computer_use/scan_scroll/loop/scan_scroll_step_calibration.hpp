#pragma once
// The page loop's step fitted to what the region has shown of its own motion. A region may hold parts
// that never move (a dialog's title, its list's column header, its buttons) around the part that
// scrolls, and a wheel click may move the content further than the pointer layer assumes: a step sized
// for the whole region at one point of motion per point requested then carries the content past its
// visible part, and no overlap is left to align the next page with (its rows are lost, or read twice).
// So the loop steps over the moving band once static lines have bounded it, scales each request by the
// largest motion per requested point measured so far, and keeps its first step, before any motion was
// measured, to half the extent.
#include <optional>
#include <set>

#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_step.hpp"

namespace wayfern {

// The band of the region between the lines that stayed in place (same text, same place within a point)
// from `previous` to `current` while the content moved: the lowest static line of the region's top half
// bounds it above, the highest of its bottom half below. Nothing when no line stood still, or when what
// is left is under a quarter of the region.
std::optional<ComputerWindowLocalBounds> scanScrollMovingBand(const MacOSComputerScanScrollPage& previous,
                                                              const MacOSComputerScanScrollPage& current);

// The lines of `current` outside the moving band `previous` and `current` show (its standing title,
// header and buttons); none when they show no band.
std::set<int> scanScrollStandingLines(const MacOSComputerScanScrollPage& previous, const MacOSComputerScanScrollPage& current);

// What the loop knows of the region's motion: its moving band, and the largest motion per requested
// point measured (1 when no motion was measured yet).
struct MacOSComputerScanScrollMotionCalibration {
  std::optional<ComputerWindowLocalBounds> movingBand;
  std::optional<double> motionPerPoint;

  // Records a measured translation of `translation` points for a request of `requested` points, and the
  // moving band the two pages show.
  void record(const MacOSComputerScanScrollPage& previous, const MacOSComputerScanScrollPage& current, double requested,
              double translation);
  // The step from `page`: over its moving band when known, scaled by the motion per point, half the
  // extent at most before any motion was measured; never below a quarter of the band nor below 1 point.
  MacOSComputerScanScrollStep step(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction) const;
};

}  // namespace wayfern
