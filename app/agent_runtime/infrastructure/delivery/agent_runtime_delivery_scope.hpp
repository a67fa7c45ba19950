#pragma once
// Whose traffic a delivery channel carries: one runtime thread's, or the runtime's own (runtime-wide
// consumers and the bus's own requests).
#include <optional>
#include <utility>

#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class AgentRuntimeDeliveryScope {
 public:
  enum class Case { thread, runtime };

  static AgentRuntimeDeliveryScope thread(ThreadID threadID) { return AgentRuntimeDeliveryScope(std::move(threadID)); }
  static AgentRuntimeDeliveryScope runtime() { return AgentRuntimeDeliveryScope(std::nullopt); }

  Case kind() const { return threadID_ ? Case::thread : Case::runtime; }
  // The thread of a thread scope; nothing for the runtime scope.
  const std::optional<ThreadID>& threadID() const { return threadID_; }

  friend bool operator==(const AgentRuntimeDeliveryScope&, const AgentRuntimeDeliveryScope&) = default;

 private:
  explicit AgentRuntimeDeliveryScope(std::optional<ThreadID> threadID) : threadID_(std::move(threadID)) {}
  std::optional<ThreadID> threadID_;
};

}  // namespace wayfern
