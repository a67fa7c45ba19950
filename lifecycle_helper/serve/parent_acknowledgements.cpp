#include "lifecycle_helper/serve/parent_acknowledgements.hpp"

#include <unistd.h>

#include "libs/lifecycle_protocol/frame_reading.hpp"
#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "lifecycle_helper/failure_line/failure_report.hpp"
#include "lifecycle_helper/serve/server.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::Decoded;
using lifecycle_protocol::LifecycleError;

Decoded<void> relayOne(Server& server) {
  const auto bytes = lifecycle_protocol::readLifecycleFrame(STDIN_FILENO, lifecycle_protocol::kNoDeadline, true);
  if (!bytes) return std::unexpected(LifecycleError(bytes.error()));
  auto answer = lifecycle_protocol::readParentAcknowledgement(*bytes, server.config.generation);
  if (!answer) return std::unexpected(std::move(answer).error());
  std::shared_ptr<Pending> pending;
  {
    const std::lock_guard guard(server.lock);
    if (const auto found = server.pending.find(answer->eventId); found != server.pending.end()) {
      pending = found->second;
    }
  }
  if (!pending) return std::unexpected(LifecycleError(lifecycle_protocol::Failure{"parentAckCorrelationInvalid"}));
  if (auto resolved = resolve(*pending, std::move(*answer)); !resolved) {
    return std::unexpected(LifecycleError(resolved.error()));
  }
  return {};
}

}  // namespace

void relayParentAcknowledgements(Server& server) {
  while (true) {
    const auto relayed = relayOne(server);
    if (relayed) continue;
    if (lifecycle_protocol::reportedCode(relayed.error()) != "cleanEOF") {
      endServeProcess(server, kFailureExitStatus, "parentDisconnectedOrInvalid");
    }
    bool outstanding = false;
    {
      const std::lock_guard guard(server.lock);
      outstanding = !server.pending.empty() || server.connections != 0;
    }
    if (outstanding) endServeProcess(server, kFailureExitStatus, "parentDisconnectedOutcomeUnknown");
    endServeProcess(server, 0);
  }
}

}  // namespace lifecycle_helper
