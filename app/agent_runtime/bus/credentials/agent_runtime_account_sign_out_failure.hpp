#pragma once
// Why signing the runtime out of the account failed: the "account/logout" request (or opening its
// response channel) failed, or no runtime of the same generation was there to sign out.
#include <optional>
#include <utility>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"

namespace wayfern {

class AgentRuntimeAccountSignOutFailure {
 public:
  enum class Case { request, runtimeUnavailable };

  static AgentRuntimeAccountSignOutFailure request(AgentRuntimeBusFailure failure) {
    return AgentRuntimeAccountSignOutFailure(std::move(failure));
  }
  static AgentRuntimeAccountSignOutFailure runtimeUnavailable() { return AgentRuntimeAccountSignOutFailure(std::nullopt); }

  Case kind() const { return requestFailure_ ? Case::request : Case::runtimeUnavailable; }
  // Only for `request`.
  const std::optional<AgentRuntimeBusFailure>& requestFailure() const { return requestFailure_; }

  friend bool operator==(const AgentRuntimeAccountSignOutFailure&, const AgentRuntimeAccountSignOutFailure&) = default;

 private:
  explicit AgentRuntimeAccountSignOutFailure(std::optional<AgentRuntimeBusFailure> failure)
      : requestFailure_(std::move(failure)) {}
  std::optional<AgentRuntimeBusFailure> requestFailure_;
};

}  // namespace wayfern
