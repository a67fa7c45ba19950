#pragma once
// Where the agent runtime stands as the user sees it: the home window, the menu-bar menu and the
// conversation windows read it from the application model.
#include <string>
#include <variant>

#include "app/runtime_service/agent_runtime_composition_failure.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_process_identity.hpp"

namespace wayfern {

class AgentRuntimeLaunchState {
 public:
  enum class Case { ready, stopping, unavailable, failed, notStarted, starting, stopped };
  using Payload = std::variant<std::monostate, VadedAppServerProcessIdentity, AgentRuntimeCompositionFailure,
                               VadedAppServerFailure>;

  // notStarted.
  AgentRuntimeLaunchState() : AgentRuntimeLaunchState(Case::notStarted, std::monostate{}) {}

  static AgentRuntimeLaunchState ready(VadedAppServerProcessIdentity identity) { return {Case::ready, std::move(identity)}; }
  static AgentRuntimeLaunchState stopping(VadedAppServerProcessIdentity identity) {
    return {Case::stopping, std::move(identity)};
  }
  static AgentRuntimeLaunchState unavailable(AgentRuntimeCompositionFailure failure) {
    return {Case::unavailable, std::move(failure)};
  }
  static AgentRuntimeLaunchState failed(VadedAppServerFailure failure) { return {Case::failed, std::move(failure)}; }
  static AgentRuntimeLaunchState notStarted() { return {Case::notStarted, std::monostate{}}; }
  static AgentRuntimeLaunchState starting() { return {Case::starting, std::monostate{}}; }
  static AgentRuntimeLaunchState stopped() { return {Case::stopped, std::monostate{}}; }

  Case kind() const { return kind_; }
  // The failure of `failed`; nullptr otherwise.
  const VadedAppServerFailure* failure() const { return std::get_if<VadedAppServerFailure>(&payload_); }
  // The running app-server of `ready` and `stopping`; nullptr otherwise.
  const VadedAppServerProcessIdentity* identity() const { return std::get_if<VadedAppServerProcessIdentity>(&payload_); }

  // "failed(failure: processExited(status: 9))": the case and its payload's plain form.
  std::string plainText() const;

  friend bool operator==(const AgentRuntimeLaunchState&, const AgentRuntimeLaunchState&) = default;

 private:
  AgentRuntimeLaunchState(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

std::string_view caseName(AgentRuntimeLaunchState::Case kind);

}  // namespace wayfern
