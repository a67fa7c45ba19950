#pragma once
// What a presenter is told to do with one surface of ours drawn over another application's window:
// show it at a frame or hide it for a reason, on which layer and how it takes input. Directives are
// numbered by the surface's command cursor.
#include <variant>

#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/shared_values/surface_hidden_reason.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(SurfaceLayerIntent, aboveTarget, belowTargetTransientWindow, floatingOverlay, fullscreenOverlay,
                      screenEdgeOverlay, normal);

FOUNDATION_NAMED_ENUM(SurfaceInteractionIntent, passThrough, interactiveWithoutApplicationActivation,
                      interactiveWithApplicationActivation);

struct SurfaceVisibility {
  OBSERVATION_CASE(hidden, SurfaceHiddenReason reason = SurfaceHiddenReason::userClosed;);
  OBSERVATION_CASE(visible, );
  OBSERVATION_CASES(SurfaceVisibility, hidden, visible);

  bool isVisible() const { return std::holds_alternative<visible>(value); }
};

struct SurfaceLayout {
  AppKitGlobalRect frame;
  friend bool operator==(const SurfaceLayout&, const SurfaceLayout&) = default;
};

template <SurfaceDirectiveTarget Target>
struct SurfaceDirective {
  SurfaceID surfaceID;
  SurfaceCommandID commandID;
  Target target;
  SurfaceVisibility visibility;
  SurfaceLayout layout;
  SurfaceLayerIntent layer = SurfaceLayerIntent::normal;
  SurfaceInteractionIntent interaction = SurfaceInteractionIntent::passThrough;
  friend bool operator==(const SurfaceDirective&, const SurfaceDirective&) = default;
};

}  // namespace wayfern
