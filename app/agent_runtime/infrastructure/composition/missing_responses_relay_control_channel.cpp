#include "app/agent_runtime/infrastructure/composition/missing_responses_relay_control_channel.hpp"

namespace wayfern {
namespace {

ResponsesRelayControlFailure missingControlChannel() {
  return {"responsesRelayControlChannelMissing: this build cannot change the relay's credential; "
          "sign in without the relay (legacy header authentication) until the relay's control channel exists"};
}

}  // namespace

boost::asio::awaitable<ResponsesRelayCredentialControl::Result<CorvaneCredentialEpoch>>
MissingResponsesRelayControlChannel::prepareCorvaneCredential(std::string) {
  co_return std::unexpected(missingControlChannel());
}

boost::asio::awaitable<ResponsesRelayCredentialControl::Result<void>>
MissingResponsesRelayControlChannel::commitCorvaneCredential(CorvaneCredentialEpoch) {
  co_return std::unexpected(missingControlChannel());
}

boost::asio::awaitable<ResponsesRelayCredentialControl::Result<void>>
MissingResponsesRelayControlChannel::clearCorvaneCredential() {
  co_return std::unexpected(missingControlChannel());
}

boost::asio::awaitable<ResponsesRelayCredentialControl::Result<void>> MissingResponsesRelayControlChannel::sendControlCommand(
    std::string, CorvaneCredentialEpoch, std::optional<std::string>) {
  co_return std::unexpected(missingControlChannel());
}

}  // namespace wayfern
