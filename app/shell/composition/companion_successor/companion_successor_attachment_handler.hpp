#pragma once
// The relay's handler over the companion runtime's successor coordinator, which it holds weakly: once
// the coordinator is gone every request fails `unavailable` and nothing is called. The coordinator is
// a main-thread object, so the handler takes each request to the main thread and its answer back.
//
// A request from a stopped runtime generation never gets here: the runtime's dynamic tool calls are
// admitted with the generation running at admission, stopping the runtime cancels those in flight,
// and a reply for another generation than the running one is dropped. A cancelled call does not cut
// short an activation that has begun: its binding is used or retired either way.
#include <memory>

#include "app/agent_tools/companion_successor/companion_successor_attachment_relay.hpp"
#include "app/companion/successor_activation/companion_agent_successor_activating.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

// The tool's failure for the coordinator's: the same case, with the window number and the liveness
// failure the agent reads; the other causes stay out of the answer.
CompanionAgentSuccessorActivationFailure successorToolFailure(const CompanionAgentSuccessorActivationError& error);

class CompanionSuccessorAttachmentHandler final : public foundation::Actor {
 public:
  // `mainExecutor`: where the coordinator lives.
  CompanionSuccessorAttachmentHandler(const boost::asio::any_io_executor& mainExecutor,
                                      std::weak_ptr<CompanionAgentSuccessorActivating> coordinator)
      : Actor(mainExecutor), coordinator_(std::move(coordinator)) {}

  boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> handle(
      CompanionSuccessorAttachmentRequest request, std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness);

  // What the relay installs: `handler` kept alive by it.
  static CompanionSuccessorAttachmentRelay::Handler installable(std::shared_ptr<CompanionSuccessorAttachmentHandler> handler);

 private:
  // Static: it holds nothing of the handler, which the relay may replace meanwhile.
  static boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> activateOnMain(
      std::weak_ptr<CompanionAgentSuccessorActivating> weakCoordinator, CompanionSuccessorAttachmentRequest request,
      std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness);

  std::weak_ptr<CompanionAgentSuccessorActivating> coordinator_;  // locked on the main thread only
};

}  // namespace wayfern
