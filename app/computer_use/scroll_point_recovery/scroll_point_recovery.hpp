#pragma once
// MacOSComputerScrollPointRecovery: the pointer point a scan-scroll posts its scroll events at, and the
// other points of the region it moves to, one at a time in a fixed order, while scrolls are confirmed to
// have changed nothing. A plain value owned by one scan.
#include <optional>
#include <vector>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_keyboard_request.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSComputerScrollPointRecovery {
  FOUNDATION_NAMED_NESTED_ENUM(Decision, keepPoint, tryNextPoint, stop);

  // The left, right, upper and lower points of the region (in the region's coordinates), less those
  // equal to `initial` or to an earlier one.
  MacOSComputerScrollPointRecovery(const ComputerWindowLocalBounds& region, const ComputerPointerPoint& initial);

  // `moved`: the content was seen to move after the scroll at `point`; `unchangedConfirmed`: it was
  // confirmed that nothing changed. Neither: the attempt's effect is unknown.
  Decision record(bool moved, bool unchangedConfirmed);

  ComputerPointerPoint point;
  ComputerPointerPoint lastAttempt;
  std::optional<ComputerPointerPoint> confirmedPoint;  // none while recovering
  std::vector<ComputerPointerPoint> remaining;
  bool recovering = false;

  friend bool operator==(const MacOSComputerScrollPointRecovery&, const MacOSComputerScrollPointRecovery&) = default;
};

}  // namespace wayfern
