#include "app/companion/mascot_target_resolution/mascot_pointer_display_retention.hpp"

#include <algorithm>

namespace wayfern {

MascotPointerDisplayRetentionDecision MascotPointerDisplayRetentionPolicy::decideDisplay(
    AppKitGlobalPoint pointer, std::span<const DisplayGeometry> displays) {
  using Decision = MascotPointerDisplayRetentionDecision;
  std::vector<const DisplayGeometry*> underPointer;
  for (const DisplayGeometry& display : displays) {
    if (display.frame.rawValue.containsPoint(pointer.rawValue)) underPointer.push_back(&display);
  }
  if (underPointer.size() == 1) {
    retainedDisplayID = underPointer.front()->displayID;
    return Decision::observed{*underPointer.front()};
  }
  if (underPointer.size() > 1) {
    std::vector<std::uint32_t> displayIDs;
    for (const DisplayGeometry* display : underPointer) displayIDs.push_back(display->displayID);
    std::ranges::sort(displayIDs);
    return Decision::ambiguous{std::move(displayIDs)};
  }
  if (!retainedDisplayID) return Decision::outsideDisplays{};
  const auto retained = std::ranges::find(displays, *retainedDisplayID, &DisplayGeometry::displayID);
  if (retained == displays.end()) {
    retainedDisplayID.reset();
    return Decision::outsideDisplays{};
  }
  return Decision::retained{*retained};
}

}  // namespace wayfern
