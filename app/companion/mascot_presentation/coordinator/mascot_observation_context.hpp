#pragma once
// The coordinator's records of the window it observes for a resolved target: the last observation begun
// (kept across tear-downs, so a second observation of the same selection can be judged), the current
// one with its controller and what it accepted, and the answer of the check every observation callback
// passes before it may change anything.
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "app/companion/mascot_presentation/mascot_observation_connection.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct MascotObservationAttempt {
  MascotTargetEvaluationContext evaluation;
  WindowIdentity identity;
  std::optional<WindowObservationID> observationID;  // once the controller exists
};

// Orders the map of incidents; one entry per supplementary connection.
struct MascotSupplementaryConnectionOrder {
  bool operator()(const WindowObservationSupplementaryConnection& a,
                  const WindowObservationSupplementaryConnection& b) const;
};

struct MascotObservationContext {
  MascotObservationConnectionID connectionID;
  MascotResolvedWindowTarget resolvedTarget;
  std::shared_ptr<WindowObservationController> controller;
  std::optional<std::uint64_t> lastSnapshotRevision;
  std::optional<WindowSnapshot> latestSnapshot;
  std::map<WindowObservationSupplementaryConnection, WindowObservationSupplementarySourceIncident,
           MascotSupplementaryConnectionOrder>
      supplementarySourceIncidents;

  const MascotSelectionID& selectionID() const { return resolvedTarget.evaluation.selectionID; }
  const WindowIdentity& identity() const { return resolvedTarget.identity; }
};

// A callback that lost the race against resolution: what was current instead, and the callback's own
// connection and selection.
struct MascotStaleObservationCallback {
  MascotTargetResolutionPhase activeResolutionPhase{};
  std::optional<MascotObservationConnectionID> activeConnectionID;
  std::optional<MascotSelectionID> activeSelectionID;
  MascotObservationConnectionID actualConnectionID;
  MascotSelectionID actualSelectionID;
  friend bool operator==(const MascotStaleObservationCallback&, const MascotStaleObservationCallback&) = default;
};

struct MascotObservationConnectionLookup {
  // The coordinator's own context, to be acted on.
  struct current {
    MascotObservationContext* context = nullptr;
  };
  using stale = MascotStaleObservationCallback;
  std::variant<current, stale> value;
};

}  // namespace wayfern
