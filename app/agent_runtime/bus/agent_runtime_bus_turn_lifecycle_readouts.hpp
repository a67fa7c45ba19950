#pragma once
// Read-outs of the turns' lifecycle on the bus, for callers that check a thread's turns before acting
// and for observers of every start and completion.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_evidence.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_snapshot.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentRuntimeBusTurnLifecycleReadouts {
 public:
  using TurnLifecycleStream = foundation::BoundedStream<AgentRuntimeTurnLifecycleEvidence>;

  virtual ~AgentRuntimeBusTurnLifecycleReadouts() = default;

  // Registers a turn-lifecycle observer, as conversationListChanges does: the running generation
  // first, then every start, completion and generation change; forgotten once its stream is dropped.
  virtual boost::asio::awaitable<void> turnLifecycleChanges(std::shared_ptr<TurnLifecycleStream> stream,
                                                            foundation::Uuid observerID) = 0;
  // The thread's active turn, pending turn start, last completion and revision; no route is created.
  virtual boost::asio::awaitable<AgentRuntimeTurnLifecycleSnapshot> turnLifecycleSnapshot(ThreadID threadID) = 0;
};

}  // namespace wayfern
