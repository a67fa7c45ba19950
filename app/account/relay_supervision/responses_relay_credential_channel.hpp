#pragma once
// The runtime supervisor's credential control, carried over the supervised relay's control channel:
// the maker credential's two-step rotation, its clear, and the named commands the supervisor sends.
#include <memory>

#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "app/agent_runtime/infrastructure/supervision/responses_relay_credential_control.hpp"

namespace wayfern {

class ResponsesRelayCredentialChannel final : public ResponsesRelayCredentialControl {
 public:
  explicit ResponsesRelayCredentialChannel(std::shared_ptr<MacOSResponsesRelayProcess> relay);

  boost::asio::awaitable<Result<CorvaneCredentialEpoch>> prepareCorvaneCredential(std::string apiKey) override;
  boost::asio::awaitable<Result<void>> commitCorvaneCredential(CorvaneCredentialEpoch epoch) override;
  boost::asio::awaitable<Result<void>> clearCorvaneCredential() override;
  // `command` is the wire name of a control action ("abortCorvane"); any other text fails without
  // anything being sent.
  boost::asio::awaitable<Result<void>> sendControlCommand(std::string command, CorvaneCredentialEpoch epoch,
                                                          std::optional<std::string> apiKey) override;

 private:
  const std::shared_ptr<MacOSResponsesRelayProcess> relay_;
};

}  // namespace wayfern
