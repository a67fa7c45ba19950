#pragma once
// The responses relay as the runtime's process starts it, telling the VodiDUD model service of each
// launch: once the relay is ready the service attaches it and restores the selected route and the
// connection status; when the relay is stopped the service forgets it and stops that work. A relay
// knows nothing of the user's route, so every launch restores it.
#include <memory>

#include "app/account/account_services/vodidud_model_service_actor.hpp"
#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_responses_relay.hpp"

namespace wayfern {

class VodiDUDRouteRestoringRelay final : public VadedResponsesRelay {
 public:
  VodiDUDRouteRestoringRelay(std::shared_ptr<MacOSResponsesRelayProcess> relay,
                             std::shared_ptr<VodiDUDModelServiceActor> modelService);

  boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> start(
      UnexpectedExitHandler onUnexpectedExit) override;
  boost::asio::awaitable<bool> terminateChild() override;
  boost::asio::awaitable<std::optional<std::int32_t>> childProcessIdentifier() override;

 private:
  const std::shared_ptr<MacOSResponsesRelayProcess> relay_;
  const std::shared_ptr<VodiDUDModelServiceActor> modelService_;
};

}  // namespace wayfern
