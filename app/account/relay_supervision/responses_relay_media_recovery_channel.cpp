#include "app/account/relay_supervision/responses_relay_media_recovery_channel.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

std::string mediaRecoveryFailure(std::string_view command, const ResponsesRelayControlChannelFailure& failure) {
  return std::string(command) + " failed on the relay's control channel: " + failure.describe();
}

}  // namespace

ResponsesRelayMediaRecoveryChannel::ResponsesRelayMediaRecoveryChannel(std::shared_ptr<MacOSResponsesRelayProcess> relay)
    : relay_(std::move(relay)) {
  if (!relay_) foundation::contractViolation("the media-recovery channel requires a relay");
}

boost::asio::awaitable<AgentMediaRecoveryRelay::Result<std::uint64_t>>
ResponsesRelayMediaRecoveryChannel::beginMediaRecovery(AgentMediaRecoveryScope scope) {
  // Named first: g++ 12 destroys a temporary argument inside a co_await expression twice.
  ResponsesRelayMediaRecovery recovery{std::move(scope.thread), std::move(scope.failedTurn)};
  const auto epoch = co_await relay_->beginMediaRecovery(std::move(recovery));
  if (!epoch) co_return std::unexpected(mediaRecoveryFailure("beginMediaRecovery", epoch.error()));
  co_return *epoch;
}

boost::asio::awaitable<AgentMediaRecoveryRelay::Result<void>> ResponsesRelayMediaRecoveryChannel::endMediaRecovery(
    AgentMediaRecoveryScope scope, std::uint64_t epoch) {
  ResponsesRelayControlRequest request{ResponsesRelayControlAction::endMediaRecovery, epoch};
  request.recovery = ResponsesRelayMediaRecovery{std::move(scope.thread), std::move(scope.failedTurn)};
  const auto ended = co_await relay_->sendControlCommand(std::move(request));
  if (!ended) co_return std::unexpected(mediaRecoveryFailure("endMediaRecovery", ended.error()));
  co_return Result<void>{};
}

}  // namespace wayfern
