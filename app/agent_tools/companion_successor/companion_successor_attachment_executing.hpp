#pragma once
// What the successor tool hands its request to: the companion's window after the move, or why not.
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/companion_successor/companion_successor_attachment_execution_failure.hpp"
#include "app/agent_tools/companion_successor/companion_successor_attachment_request.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

using CompanionSuccessorAttachmentOutcome = std::expected<WindowIdentity, CompanionSuccessorAttachmentExecutionFailure>;

class CompanionSuccessorAttachmentExecuting {
 public:
  virtual ~CompanionSuccessorAttachmentExecuting() = default;
  virtual boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> execute(CompanionSuccessorAttachmentRequest request) = 0;
};

}  // namespace wayfern
