#pragma once
// One running companion activation as the presentation side sees it: the activation, the surface its panel
// is drawn on and the target window as resolved at admission. Fixed for the activation's life.
#include <cstddef>
#include <functional>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/json/json_record.hpp"
#include "foundation/values/combined_hash.hpp"

namespace wayfern {

struct CompanionActivationContext {
  CompanionActivationID activationID;
  SurfaceID surfaceID;
  WindowIdentity resolvedIdentity;

  // The context the gate and every target operation are stamped with: owner = surface, activation = activation.
  SurfaceTargetContextID targetContextID() const { return {surfaceID.rawValue, activationID.rawValue}; }
  friend bool operator==(const CompanionActivationContext&, const CompanionActivationContext&) = default;
};
FOUNDATION_JSON_RECORD(CompanionActivationContext, activationID, surfaceID, resolvedIdentity)

}  // namespace wayfern

template <>
struct std::hash<wayfern::CompanionActivationContext> {
  std::size_t operator()(const wayfern::CompanionActivationContext& context) const noexcept {
    return foundation::combinedHash(context.activationID, context.surfaceID, context.resolvedIdentity);
  }
};
