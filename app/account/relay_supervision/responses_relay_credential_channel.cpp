#include "app/account/relay_supervision/responses_relay_credential_channel.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

// What the supervisor is told: the command and why it failed, never the credential.
ResponsesRelayControlFailure controlFailure(std::string_view command, const ResponsesRelayControlChannelFailure& failure) {
  return {std::string(command) + " failed on the relay's control channel: " + failure.describe()};
}

ResponsesRelayCredentialControl::Result<void> outcome(std::string_view command,
                                                      const MacOSResponsesRelayProcess::ControlResult& result) {
  if (!result) return std::unexpected(controlFailure(command, result.error()));
  return {};
}

}  // namespace

ResponsesRelayCredentialChannel::ResponsesRelayCredentialChannel(std::shared_ptr<MacOSResponsesRelayProcess> relay)
    : relay_(std::move(relay)) {
  if (!relay_) foundation::contractViolation("the relay credential channel requires a relay");
}

boost::asio::awaitable<ResponsesRelayCredentialControl::Result<CorvaneCredentialEpoch>>
ResponsesRelayCredentialChannel::prepareCorvaneCredential(std::string apiKey) {
  const auto epoch = co_await relay_->prepareCorvaneCredential(std::move(apiKey));
  if (!epoch) co_return std::unexpected(controlFailure("prepareCorvane", epoch.error()));
  co_return CorvaneCredentialEpoch{*epoch};
}

boost::asio::awaitable<ResponsesRelayCredentialControl::Result<void>> ResponsesRelayCredentialChannel::commitCorvaneCredential(
    CorvaneCredentialEpoch epoch) {
  const auto committed = co_await relay_->commitCorvaneCredential(epoch.rawValue);
  co_return outcome("commitCorvane", committed);
}

boost::asio::awaitable<ResponsesRelayCredentialControl::Result<void>> ResponsesRelayCredentialChannel::clearCorvaneCredential() {
  const auto cleared = co_await relay_->clearCorvaneCredential();
  co_return outcome("clearCorvane", cleared);
}

boost::asio::awaitable<ResponsesRelayCredentialControl::Result<void>> ResponsesRelayCredentialChannel::sendControlCommand(
    std::string command, CorvaneCredentialEpoch epoch, std::optional<std::string> apiKey) {
  const auto action = foundation::caseFromName<ResponsesRelayControlAction>(command);
  if (!action) {
    co_return std::unexpected(ResponsesRelayControlFailure{"unknown relay control command \"" + command + "\""});
  }
  ResponsesRelayControlRequest request{*action, epoch.rawValue};
  request.accessToken = std::move(apiKey);
  const auto sent = co_await relay_->sendControlCommand(std::move(request));
  co_return outcome(command, sent);
}

}  // namespace wayfern
