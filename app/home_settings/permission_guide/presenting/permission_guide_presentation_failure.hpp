#pragma once
// Why the guide panel did not take a directive, or did not end up as the directive asked.
#include <variant>

#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct PermissionGuidePresentationFailure {
  OBSERVATION_CASE(commandOrder, SurfaceCommandOrderError error;);
  OBSERVATION_CASE(unsupportedLayer, SurfaceLayerIntent layer = SurfaceLayerIntent::normal;);
  OBSERVATION_CASE(panelMissingForHide, SurfaceCommandID commandID;);
  // Beyond half a point in x, y, width or height.
  OBSERVATION_CASE(framePostconditionMismatch, SurfaceCommandID commandID; AppKitGlobalRect expected;
                   AppKitGlobalRect actual;);
  OBSERVATION_CASE(visibilityPostconditionMismatch, SurfaceCommandID commandID; bool expected = false;
                   bool actual = false;);
  OBSERVATION_CASE(panelBecameKeyOrMain, SurfaceCommandID commandID;);
  OBSERVATION_CASE(unsupportedInteraction, );
  OBSERVATION_CASES(PermissionGuidePresentationFailure, commandOrder, unsupportedLayer, panelMissingForHide,
                    framePostconditionMismatch, visibilityPostconditionMismatch, panelBecameKeyOrMain,
                    unsupportedInteraction);
};

}  // namespace wayfern
