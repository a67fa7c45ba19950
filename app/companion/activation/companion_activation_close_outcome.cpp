#include "app/companion/activation/companion_activation_close_outcome.hpp"

namespace wayfern {

CompanionActivationCloseOutcome CompanionActivationCloseOutcome::of(const CompanionCloseGeometryOutcome& geometry) {
  using Geometry = CompanionCloseGeometryOutcome;
  return std::visit(CaseVisitor{
                        [](const Geometry::notRestored& notRestored) -> CompanionActivationCloseOutcome {
                          return geometryNotRestored{notRestored.failure};
                        },
                        [](const Geometry::noReservation&) -> CompanionActivationCloseOutcome {
                          return noGeometryReservation{};
                        },
                        [](const Geometry::restored&) -> CompanionActivationCloseOutcome { return geometryRestored{}; },
                        [](const Geometry::skippedBecauseUserChangedGeometry&) -> CompanionActivationCloseOutcome {
                          return geometryRestorationSkippedBecauseUserChangedGeometry{};
                        },
                    },
                    geometry.value);
}

}  // namespace wayfern
