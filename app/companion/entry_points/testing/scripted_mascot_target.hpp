#pragma once
// For the toggle's tests: the window the mascot stands on, as its coordinator would give it, set by the
// test (or the reason it has none); each change is told to the observers, as the coordinator tells its
// own. Every reading is counted.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <utility>

#include "app/companion/entry_points/companion_mascot_target_reading.hpp"
#include "app/companion/mascot_presentation/testing/mascot_surface_test_values.hpp"

namespace wayfern::companion_entry_points_testing {

class ScriptedMascotTarget final : public CompanionMascotTargetReading {
 public:
  MascotCompanionActivationSourceReading companionActivationSource() override {
    ++readings;
    return source;
  }
  std::uint64_t observeChanges(std::function<void()> changed) override {
    observers_.emplace(nextToken_, std::move(changed));
    return nextToken_++;
  }
  void stopObserving(std::uint64_t token) override { observers_.erase(token); }

  // The mascot stands on `window`, in a snapshot of an observation of its own.
  void standOn(WindowIdentity window) {
    const WindowSnapshot snapshot = testing::mascotSnapshotOf(WindowObservationID::random(), 3, window);
    const auto selection = testing::mascotSelection(1);
    source = MascotCompanionActivationSource{
        testing::mascotTargetOf(testing::mascotEvaluationOf(selection, 1), snapshot), snapshot};
    tellObservers();
  }
  void standNowhere() {
    source = std::unexpected(MascotCompanionActivationSourceFailure::visibleDirectiveMissing{});
    tellObservers();
  }
  WindowObservationID observationID() const { return source->snapshot.observationID; }
  std::size_t observerCount() const { return observers_.size(); }

  MascotCompanionActivationSourceReading source =
      std::unexpected(MascotCompanionActivationSourceFailure::visibleDirectiveMissing{});
  int readings = 0;

 private:
  void tellObservers() {
    // A copy: an observer may stop observing as it is told.
    const auto observers = observers_;
    for (const auto& [token, changed] : observers) changed();
  }

  std::map<std::uint64_t, std::function<void()>> observers_;
  std::uint64_t nextToken_ = 1;
};

}  // namespace wayfern::companion_entry_points_testing
