#pragma once
// AgentRuntimePreparedThreadStarts: the threads started ahead of their conversation and the
// started-thread evidence the conversation list must not see before such a thread is handed out.
// While a prewarm start is on its way, or the thread is a prepared one, a "thread/started" is held
// back; it is published once the thread is handed out, or (for threads nobody prepared) once no
// prewarm start is on its way any more. A prepared thread that is deleted is never published.
//
// Bound to the bus's strand: the bus calls it from its own bodies.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_evidence.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class AgentRuntimePreparedThreadStarts {
 public:
  using StartedThread = ConversationHistoryStartedThreadProjection;

  explicit AgentRuntimePreparedThreadStarts(AgentRuntimeBusStrandBinding binding) : binding_(std::move(binding)) {}

  // A prewarm start goes out, and ends (its count never drops below zero).
  void beginPrewarmStart();
  void endPrewarmStart();
  void markPrepared(const ThreadID& threadID);
  bool isPrepared(const ThreadID& threadID) const;
  // Whether the evidence of a started thread is held back; it then is, until released.
  bool holdBack(const StartedThread& started);
  // The prepared thread is handed out: no longer prepared, its held-back evidence (if any) released.
  std::optional<StartedThread> handOut(const ThreadID& threadID);
  // The held-back evidence of the thread, taken out; nothing when none is held.
  std::optional<StartedThread> release(const ThreadID& threadID);
  // Once no prewarm start is on its way: the held-back evidence of every thread not prepared, taken out.
  std::vector<StartedThread> releaseUnprepared();
  // The prepared thread was deleted: it is forgotten with its evidence.
  void forgetDeleted(const ThreadID& threadID);
  // A new launch: nothing of the previous one is prepared or held.
  void clear();

 private:
  const AgentRuntimeBusStrandBinding binding_;
  std::unordered_map<ThreadID, StartedThread> heldBack_;
  std::unordered_set<ThreadID> prepared_;
  std::int64_t pendingPrewarmStarts_ = 0;
};

}  // namespace wayfern
