#pragma once
// Which display the user works on: the one display under the pointer, or, while the pointer is on no
// display, the display that last held it as long as that display still exists.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct MascotPointerDisplayRetentionDecision {
  OBSERVATION_CASE(observed, DisplayGeometry display;);
  OBSERVATION_CASE(retained, DisplayGeometry display;);
  OBSERVATION_CASE(ambiguous, std::vector<std::uint32_t> displayIDs;);  // ascending
  OBSERVATION_CASE(outsideDisplays, );
  OBSERVATION_CASES(MascotPointerDisplayRetentionDecision, observed, retained, ambiguous, outsideDisplays);
};

struct MascotPointerDisplayRetentionPolicy {
  // The display that last was the only one under the pointer.
  std::optional<std::uint32_t> retainedDisplayID;

  // Only the displays' full frames count, with the desktop's half-open containment (a pointer on a
  // right or top edge is outside). The retention is set whenever exactly one display holds the pointer
  // and cleared only when the pointer is on none and the retained display is gone.
  MascotPointerDisplayRetentionDecision decideDisplay(AppKitGlobalPoint pointer,
                                                      std::span<const DisplayGeometry> displays);
};

}  // namespace wayfern
