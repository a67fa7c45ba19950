#pragma once
// Why "thread/unsubscribe" failed: the request itself, or an answer that is no accepted result. The
// thread's route keeps it and replays it to channels opened later.
#include <optional>
#include <utility>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"

namespace wayfern {

class AgentRuntimeThreadUnsubscribeFailure {
 public:
  enum class Case { request, invalidResponse };

  static AgentRuntimeThreadUnsubscribeFailure request(AgentRuntimeBusFailure failure) {
    return AgentRuntimeThreadUnsubscribeFailure(std::move(failure));
  }
  static AgentRuntimeThreadUnsubscribeFailure invalidResponse() {
    return AgentRuntimeThreadUnsubscribeFailure(std::nullopt);
  }

  Case kind() const { return requestFailure_ ? Case::request : Case::invalidResponse; }
  // The request's failure; only for `request`.
  const std::optional<AgentRuntimeBusFailure>& requestFailure() const { return requestFailure_; }

  // Whether the runtime may have unsubscribed anyway: only a request that ended in a wait, an
  // unexpected outcome or a transport failure of unknown outcome may have run.
  bool requestMayHaveExecuted() const;

  friend bool operator==(const AgentRuntimeThreadUnsubscribeFailure&,
                         const AgentRuntimeThreadUnsubscribeFailure&) = default;

 private:
  explicit AgentRuntimeThreadUnsubscribeFailure(std::optional<AgentRuntimeBusFailure> failure)
      : requestFailure_(std::move(failure)) {}
  std::optional<AgentRuntimeBusFailure> requestFailure_;
};

}  // namespace wayfern
