#pragma once
// What the companion surface currently shows, as its coordinator publishes it to the host.
#include <cstdint>
#include <variant>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator_failure.hpp"
#include "app/companion/presentation/decisions/companion_snapshot_awaiting_reason.hpp"
#include "app/shared_values/surface_hidden_reason.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionPresentationState {
  OBSERVATION_CASE(awaiting,
                   CompanionSnapshotAwaitingReason reason = CompanionSnapshotAwaitingReason::initialRevision{};);
  // The revision of the snapshot the panel was shown for.
  OBSERVATION_CASE(visible, std::uint64_t revision = 0;);
  OBSERVATION_CASE(hidden, SurfaceHiddenReason reason = SurfaceHiddenReason::userClosed; std::uint64_t revision = 0;);
  OBSERVATION_CASE(failed, CompanionPresentationCoordinatorFailure failure;);
  OBSERVATION_CASE(inactive, );
  OBSERVATION_CASES(CompanionPresentationState, awaiting, visible, hidden, failed, inactive);

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
};

}  // namespace wayfern
