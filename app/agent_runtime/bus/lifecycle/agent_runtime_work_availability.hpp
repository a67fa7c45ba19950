#pragma once
// Whether the runtime takes work: the bus accepts work exactly while this is `available`.
#include <optional>
#include <string_view>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

class AgentRuntimeWorkAvailability {
 public:
  enum class Case { failed, unavailable, starting, available };

  static AgentRuntimeWorkAvailability failed(VadedAppServerFailure failure) {
    return AgentRuntimeWorkAvailability(Case::failed, std::move(failure));
  }
  static AgentRuntimeWorkAvailability unavailable() { return AgentRuntimeWorkAvailability(Case::unavailable); }
  static AgentRuntimeWorkAvailability starting() { return AgentRuntimeWorkAvailability(Case::starting); }
  static AgentRuntimeWorkAvailability available() { return AgentRuntimeWorkAvailability(Case::available); }

  Case kind() const { return kind_; }
  // The failure of `failed`; nothing otherwise.
  const std::optional<VadedAppServerFailure>& failure() const { return failure_; }

  friend bool operator==(const AgentRuntimeWorkAvailability&, const AgentRuntimeWorkAvailability&) = default;

 private:
  explicit AgentRuntimeWorkAvailability(Case kind, std::optional<VadedAppServerFailure> failure = std::nullopt)
      : kind_(kind), failure_(std::move(failure)) {}
  Case kind_;
  std::optional<VadedAppServerFailure> failure_;
};

}  // namespace wayfern
