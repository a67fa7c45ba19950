#include "app/computer_use/scroll_point_recovery/scroll_point_recovery.hpp"

#include <algorithm>

namespace wayfern {

MacOSComputerScrollPointRecovery::MacOSComputerScrollPointRecovery(const ComputerWindowLocalBounds& region,
                                                                   const ComputerPointerPoint& initial)
    : point(initial), lastAttempt(initial) {
  const auto at = [&](double across, double down) {
    return ComputerPointerPoint{region.x + across * region.width, region.y + down * region.height};
  };
  for (const auto& offer : {at(0.2, 0.5), at(0.8, 0.5), at(0.5, 0.2), at(0.5, 0.8)}) {
    if (offer == initial || std::ranges::find(remaining, offer) != remaining.end()) continue;
    remaining.push_back(offer);
  }
}

MacOSComputerScrollPointRecovery::Decision MacOSComputerScrollPointRecovery::record(bool moved,
                                                                                    bool unchangedConfirmed) {
  lastAttempt = point;
  if (moved) {
    confirmedPoint = point;
    recovering = false;
    return Decision::keepPoint;
  }
  // Without a confirmation the point may still work: keep it, unless it is itself an untried recovery.
  if (!unchangedConfirmed) return recovering ? Decision::stop : Decision::keepPoint;
  confirmedPoint.reset();
  recovering = true;
  if (remaining.empty()) return Decision::stop;
  point = remaining.front();
  remaining.erase(remaining.begin());
  return Decision::tryNextPoint;
}

}  // namespace wayfern
