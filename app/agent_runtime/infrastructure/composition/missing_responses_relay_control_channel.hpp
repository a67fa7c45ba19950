#pragma once
// The relay credential control of a composed relay while the relay's control channel is not part of
// this build: every command fails and says so, so an API-key sign-in through a relay is refused rather
// than reported done with the relay holding no credential.
#include "app/agent_runtime/infrastructure/supervision/responses_relay_credential_control.hpp"

namespace wayfern {

class MissingResponsesRelayControlChannel final : public ResponsesRelayCredentialControl {
 public:
  boost::asio::awaitable<Result<CorvaneCredentialEpoch>> prepareCorvaneCredential(std::string apiKey) override;
  boost::asio::awaitable<Result<void>> commitCorvaneCredential(CorvaneCredentialEpoch epoch) override;
  boost::asio::awaitable<Result<void>> clearCorvaneCredential() override;
  boost::asio::awaitable<Result<void>> sendControlCommand(std::string command, CorvaneCredentialEpoch epoch,
                                                          std::optional<std::string> apiKey) override;
};

}  // namespace wayfern
