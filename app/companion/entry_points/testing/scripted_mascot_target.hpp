#pragma once
// For the toggle's tests: the window the mascot stands on, as its coordinator would give it, set by the
// test (or the reason it has none). Every reading is counted.
#include <expected>
#include <utility>

#include "app/companion/entry_points/companion_mascot_target_reading.hpp"
#include "app/companion/mascot_presentation/testing/mascot_surface_test_values.hpp"

namespace wayfern::companion_entry_points_testing {

class ScriptedMascotTarget final : public CompanionMascotTargetReading {
 public:
  std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure> companionActivationSource()
      override {
    ++readings;
    return source;
  }

  // The mascot stands on `window`, in a snapshot of an observation of its own.
  void standOn(WindowIdentity window) {
    const WindowSnapshot snapshot = testing::mascotSnapshotOf(WindowObservationID::random(), 3, window);
    const auto selection = testing::mascotSelection(1);
    source = MascotCompanionActivationSource{
        testing::mascotTargetOf(testing::mascotEvaluationOf(selection, 1), snapshot), snapshot};
  }
  void standNowhere() { source = std::unexpected(MascotCompanionActivationSourceFailure::visibleDirectiveMissing{}); }
  WindowObservationID observationID() const { return source->snapshot.observationID; }

  std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure> source =
      std::unexpected(MascotCompanionActivationSourceFailure::visibleDirectiveMissing{});
  int readings = 0;
};

}  // namespace wayfern::companion_entry_points_testing
