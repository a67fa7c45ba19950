#pragma once
// One subscription of the target resolver to the focused-window events of the frontmost process. At most
// one exists at a time; a new one replaces the old, and a source problem drops it until an input makes a
// new one.
#include <chrono>
#include <cstdint>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct MascotFocusConnection {
  foundation::Uuid id;
  std::int32_t processID = 0;
  // The selection's evaluation when the connection was started: the first event may complete it.
  MascotTargetEvaluationContext initialEvaluation;
  // False until the first event was taken; the only field that changes after creation.
  bool hasReceivedEvent = false;
  foundation::OwnedTask<void> task;  // reads the connection's events
};

// A subscription that takes longer than this (a hung application never answers over the accessibility
// bus) counts as failed: an incident, never a stalled resolver. The desktop's per-call time-out.
inline constexpr std::chrono::seconds kMascotFocusSubscriptionDeadline{2};

}  // namespace wayfern
