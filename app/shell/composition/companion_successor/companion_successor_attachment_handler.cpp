#include "app/shell/composition/companion_successor/companion_successor_attachment_handler.hpp"

#include <algorithm>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace wayfern {
namespace {

using ToolCase = CompanionAgentSuccessorActivationFailure::Case;
using CoordinatorCase = CompanionAgentSuccessorActivationError::Case;

// The tool names every case of the coordinator's, under the same name.
constexpr bool everyCaseIsNamedAlike() {
  return std::ranges::all_of(foundation::allCases<CoordinatorCase>(), [](CoordinatorCase kind) {
    return foundation::caseFromName<ToolCase>(foundation::caseName(kind)).has_value();
  }) && foundation::caseCount<ToolCase> == foundation::caseCount<CoordinatorCase>;
}
static_assert(everyCaseIsNamedAlike(), "the successor tool and its coordinator name different failure cases");

}  // namespace

CompanionAgentSuccessorActivationFailure successorToolFailure(const CompanionAgentSuccessorActivationError& error) {
  if (const auto* windowID = std::get_if<std::uint32_t>(&error.payload())) {
    return CompanionAgentSuccessorActivationFailure::successorWindowUnavailable(*windowID);
  }
  if (const auto* liveness = std::get_if<ComputerTargetWindowLivenessFailure>(&error.payload())) {
    return CompanionAgentSuccessorActivationFailure::predecessorLiveness(*liveness);
  }
  return CompanionAgentSuccessorActivationFailure::of(*foundation::caseFromName<ToolCase>(foundation::caseName(error.kind())));
}

boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> CompanionSuccessorAttachmentHandler::handle(
    CompanionSuccessorAttachmentRequest request, std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness) {
  // Unbound from the caller's cancellation: an activation that has begun ends in its own way (the
  // successor binding used or retired), whatever becomes of the call that asked for it.
  co_return co_await boost::asio::co_spawn(
      strand(), activateOnMain(coordinator_, std::move(request), std::move(liveness)),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
}

boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> CompanionSuccessorAttachmentHandler::activateOnMain(
    std::weak_ptr<CompanionAgentSuccessorActivating> weakCoordinator, CompanionSuccessorAttachmentRequest request,
    std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness) {
  const auto coordinator = weakCoordinator.lock();
  if (!coordinator) co_return std::unexpected(CompanionSuccessorAttachmentExecutionFailure::unavailable());
  CompanionAgentSuccessorActivationRequest activation{.threadID = std::move(request.scope.threadID),
                                                      .windowID = request.windowID,
                                                      .dynamicToolCallID = std::move(request.dynamicToolCallID)};
  auto outcome = co_await coordinator->activateSuccessor(std::move(activation), std::move(liveness));
  if (!outcome) {
    co_return std::unexpected(CompanionSuccessorAttachmentExecutionFailure::application(successorToolFailure(outcome.error())));
  }
  co_return *outcome;
}

CompanionSuccessorAttachmentRelay::Handler CompanionSuccessorAttachmentHandler::installable(
    std::shared_ptr<CompanionSuccessorAttachmentHandler> handler) {
  return [handler = std::move(handler)](CompanionSuccessorAttachmentRequest request,
                                        std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness) {
    return handler->handle(std::move(request), std::move(liveness));
  };
}

}  // namespace wayfern
