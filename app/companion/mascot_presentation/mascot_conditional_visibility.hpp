#pragma once
// When the mascot stands aside although its window could carry it: the window is full screen, or the
// figure would have to recline on the top edge. The rest of the application offers another way in
// then (the menu-bar item and its hints), so the coordinator publishes this apart from the other
// reasons for hiding; `visible` only says the mascot is not hidden for one of these two.
#include <optional>
#include <variant>

#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"
#include "app/shared_values/surface_hidden_reason.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MascotConditionalHiddenReason, topEdgePose, fullscreen);

struct MascotConditionalVisibility {
  OBSERVATION_CASE(hidden, MascotConditionalHiddenReason reason{};);
  OBSERVATION_CASE(visible, );
  OBSERVATION_CASES(MascotConditionalVisibility, hidden, visible);
};

// The reason the surface is hidden with while the mascot stands aside for `reason`.
SurfaceHiddenReason surfaceHiddenReason(MascotConditionalHiddenReason reason);
// What a hide for `reason` publishes with it: standing aside for the two conditional reasons, `visible`
// for every other (no target, a change of target, occlusion, failures, stopping).
MascotConditionalVisibility conditionalVisibilityOfHide(SurfaceHiddenReason reason);

struct MascotConditionalVisibilityPolicy {
  // Why the overlay laid out with `pose` must stand aside, if it must; full screen comes first, so a
  // full-screen window whose layout would recline reports `fullscreen`. Nothing: present it.
  std::optional<MascotConditionalHiddenReason> suppression(bool targetIsFullscreen, MascotOverlayPose pose) const;
};

}  // namespace wayfern
