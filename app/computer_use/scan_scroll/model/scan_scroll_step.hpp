#pragma once
// How far one scroll of a scan goes: far enough to make progress, short enough that the next page still
// shows text lines or a distinctive band of the current one, so that the two can be aligned.
#include <map>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct MacOSComputerScanScrollStep {
  double distance = 0;           // points to request
  double extent = 0;             // region size along the scan axis
  int anchors = 0;               // distinct text anchors still visible after the base distance
  std::string reason;
  double edgeReserve = 0;        // points kept back for the region's edges
  double observedOvershoot = 0;  // points kept back for motion past earlier requests

  // The step before reserves.
  static MacOSComputerScanScrollStep base(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction);
  // The step the scroll loop requests: the base less the edge and overshoot reserves, never below a
  // quarter of the extent nor below 1 point. Horizontal steps are the base.
  MacOSComputerScanScrollStep(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction,
                              double observedOvershoot);
  MacOSComputerScanScrollStep() = default;

  // {"requestedDistancePoints", "retainedOverlapFraction", "distinctTextAnchors", "reason",
  //  "edgeReservePoints", "observedOvershootPoints"}
  foundation::Json jsonValue() const;
  friend bool operator==(const MacOSComputerScanScrollStep&, const MacOSComputerScanScrollStep&) = default;
};

// Line predicates of the step, over a region whose top is `bounds.y` and whose extent is `extent`.
// `textCounts` counts the page's located lines per exact text.
bool isOverlapAnchorCandidate(const MacOSComputerScanScrollLine& line, const std::map<std::string, int>& textCounts,
                              const ComputerWindowLocalBounds& bounds, double extent);
bool remainsVisibleAfterStep(const MacOSComputerScanScrollLine& line, ComputerSearchDirection direction,
                             const ComputerWindowLocalBounds& bounds, double extent, double distance);
double visibleSlack(const MacOSComputerScanScrollLine& line, ComputerSearchDirection direction,
                    const ComputerWindowLocalBounds& bounds, double extent);
bool retainsTwoAnchors(double distance, const std::vector<MacOSComputerScanScrollLine>& anchors,
                       ComputerSearchDirection direction, const ComputerWindowLocalBounds& bounds, double extent);

}  // namespace wayfern
