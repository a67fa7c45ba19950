#include "app/agent_tools/companion_successor/companion_successor_attachment_relay.hpp"

namespace wayfern {

CompanionSuccessorAttachmentRelay::CompanionSuccessorAttachmentRelay(
    const boost::asio::any_io_executor& executor, std::shared_ptr<ComputerTargetWindowLivenessExecuting> livenessExecutor)
    : Actor(executor), livenessExecutor_(std::move(livenessExecutor)) {}

boost::asio::awaitable<void> CompanionSuccessorAttachmentRelay::installHandler(Handler handler) {
  return onStrand([this, handler = std::move(handler)]() mutable -> boost::asio::awaitable<void> {
    handler_ = std::move(handler);
    co_return;
  });
}

boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> CompanionSuccessorAttachmentRelay::execute(
    CompanionSuccessorAttachmentRequest request) {
  auto handler = co_await onStrand([this]() -> boost::asio::awaitable<Handler> { co_return handler_; });
  if (!handler || !livenessExecutor_) co_return std::unexpected(CompanionSuccessorAttachmentExecutionFailure::unavailable());
  co_return co_await handler(std::move(request), livenessExecutor_);
}

}  // namespace wayfern
