#pragma once
// Where a launch of the agent runtime stands. A launch normally goes stopped, validatingBundle,
// launching, initializing, ready; an orderly stop goes ready, stopping, stopped; any step can end
// in failed, and a new start from failed or stopped begins again at validatingBundle.
#include <string_view>
#include <variant>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_process_identity.hpp"
#include "app/agent_runtime/protocol/vaded_initialize_messages.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class VadedAppServerLifecycleState {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, initializing, ready, stopping, failed, stopped, validatingBundle, launching);

  // Start-up finished and the client is connected; `handshake` is the app-server's answer.
  struct Ready {
    VadedAppServerProcessIdentity process;
    VadedInitializeResponse handshake;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  using Payload = std::variant<std::monostate, VadedAppServerProcessIdentity, Ready, VadedAppServerFailure>;

  // The child runs; the initialize exchange and the steps after it are under way.
  static VadedAppServerLifecycleState initializing(VadedAppServerProcessIdentity process);
  static VadedAppServerLifecycleState ready(VadedAppServerProcessIdentity process, VadedInitializeResponse handshake);
  // A stop of this running child is under way.
  static VadedAppServerLifecycleState stopping(VadedAppServerProcessIdentity process);
  // The last start-up, run or stop ended with this failure.
  static VadedAppServerLifecycleState failed(VadedAppServerFailure failure);
  // No child: the initial state, and the state after an orderly stop.
  static VadedAppServerLifecycleState stopped();
  // Package verification, home ownership, version probe, relay start and history migration run.
  static VadedAppServerLifecycleState validatingBundle();
  // The child is being started.
  static VadedAppServerLifecycleState launching();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, for diagnostics.
  std::string_view name() const;

  friend bool operator==(const VadedAppServerLifecycleState&, const VadedAppServerLifecycleState&) = default;

 private:
  VadedAppServerLifecycleState(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
