#pragma once
// A thread's running media-budget recovery, identified by the failed turn it follows up. While its
// compaction runs or its continuation is on its way, turn starts wait, and a steer aimed at the
// compaction turn is queued as a follow-up instead; once user work arrived, it gives way.
#include <optional>

#include "app/agent_runtime/bus/credentials/agent_runtime_synchronized_credential.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_completion.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

struct AgentMediaRecoveryReservation {
  AgentRuntimeTurnCompletion failed;
  // Where the failed turn was submitted from; the continuation is submitted from there too.
  std::optional<AgentSubmissionSourceSnapshot> source = std::nullopt;
  // The credential the runtime held when the relay scope opened; none before.
  std::optional<AgentRuntimeSynchronizedCredential> credential = std::nullopt;
  bool compactRunning = false;          // the recovery's "thread/compact/start" was sent
  bool continuationDispatched = false;  // the recovery's continuation "turn/start" was sent
  std::optional<AgentTurnID> compactTurnID = std::nullopt;
  bool userWorkArrived = false;

  friend bool operator==(const AgentMediaRecoveryReservation&, const AgentMediaRecoveryReservation&) = default;
};

// The relay scope of a recovery that ended while its compaction turn still ran: closed once that turn
// completes.
struct AgentMediaCompactCleanup {
  std::string thread;
  std::string failedTurn;
  std::uint64_t epoch = 0;
  std::optional<AgentTurnID> turnID = std::nullopt;

  friend bool operator==(const AgentMediaCompactCleanup&, const AgentMediaCompactCleanup&) = default;
};

}  // namespace wayfern
