#pragma once
// CompanionSuccessorAttachmentRelay: the meeting point of the successor tool, composed with the agent
// runtime, and the companion runtime, which exists only later: the application installs its handler
// once the companion runtime is there. Until then, and without a liveness executor to prove the old
// window closed, every request fails `unavailable`.
#include <functional>
#include <memory>

#include "app/agent_tools/companion_successor/companion_successor_attachment_executing.hpp"
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class CompanionSuccessorAttachmentRelay final : public foundation::Actor, public CompanionSuccessorAttachmentExecuting {
 public:
  // Runs the companion runtime's successor activation; it uses the executor to confirm that the
  // previously bound window closed.
  using Handler = std::function<boost::asio::awaitable<CompanionSuccessorAttachmentOutcome>(
      CompanionSuccessorAttachmentRequest, std::shared_ptr<ComputerTargetWindowLivenessExecuting>)>;

  CompanionSuccessorAttachmentRelay(const boost::asio::any_io_executor& executor,
                                    std::shared_ptr<ComputerTargetWindowLivenessExecuting> livenessExecutor);

  // Replaces any handler installed before; later requests go to it.
  boost::asio::awaitable<void> installHandler(Handler handler);
  // The handler runs in the caller's task, off the relay's strand, so requests of several threads overlap.
  boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> execute(CompanionSuccessorAttachmentRequest request) override;

 private:
  std::shared_ptr<ComputerTargetWindowLivenessExecuting> livenessExecutor_;
  Handler handler_;  // strand only
};

}  // namespace wayfern
