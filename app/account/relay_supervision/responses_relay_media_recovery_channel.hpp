#pragma once
// The media-budget recovery scopes of the runtime bus, carried over the supervised relay's control
// channel: a scope opens under the relay's current maker-credential epoch and closes naming it again.
#include <memory>

#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "app/agent_runtime/bus/media_recovery/agent_media_recovery_relay.hpp"

namespace wayfern {

class ResponsesRelayMediaRecoveryChannel final : public AgentMediaRecoveryRelay {
 public:
  // `relay` must have been created with a recovery media directory: a relay without one refuses every scope.
  explicit ResponsesRelayMediaRecoveryChannel(std::shared_ptr<MacOSResponsesRelayProcess> relay);

  boost::asio::awaitable<Result<std::uint64_t>> beginMediaRecovery(AgentMediaRecoveryScope scope) override;
  boost::asio::awaitable<Result<void>> endMediaRecovery(AgentMediaRecoveryScope scope, std::uint64_t epoch) override;

 private:
  const std::shared_ptr<MacOSResponsesRelayProcess> relay_;
};

}  // namespace wayfern
