#pragma once
// A thread's running media-budget recovery, as far as user turn requests must respect it: while its
// compaction runs or its continuation is on its way, turn starts wait, and a steer aimed at the
// compaction turn is queued as a follow-up instead.
#include <optional>

#include "app/agent_runtime/model/thread_id.hpp"

namespace wayfern {

struct AgentMediaRecoveryReservation {
  bool compactRunning = false;          // the recovery's "thread/compact/start" was sent
  bool continuationDispatched = false;  // the recovery's continuation "turn/start" was sent
  std::optional<AgentTurnID> compactTurnID;

  friend bool operator==(const AgentMediaRecoveryReservation&, const AgentMediaRecoveryReservation&) = default;
};

}  // namespace wayfern
