#pragma once
// Whether a newly arrived directive's target follows on from the target of the directive the panel shows:
// the same activation context, window and observation, and no older snapshot. expected and previous are
// the shown target's values, actual the new one's.
#include <cstdint>
#include <expected>
#include <variant>

#include "app/companion/model/identity/companion_window_target.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionPresentationTargetProgressionFailure {
  OBSERVATION_CASE(contextChanged, SurfaceTargetContextID expected; SurfaceTargetContextID actual;);
  OBSERVATION_CASE(identityChanged, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(observationChanged, WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(revisionDecreased, std::uint64_t previous = 0; std::uint64_t actual = 0;);
  OBSERVATION_CASES(CompanionPresentationTargetProgressionFailure, contextChanged, identityChanged, observationChanged,
                    revisionDecreased);
};

std::expected<void, CompanionPresentationTargetProgressionFailure> checkCompanionTargetProgression(
    const CompanionWindowTarget& shown, const CompanionWindowTarget& incoming);

}  // namespace wayfern
