#include "lifecycle_helper/serve/serve_connection.hpp"

#include <chrono>

#include "libs/lifecycle_protocol/frame_reading.hpp"
#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "libs/lifecycle_protocol/lifecycle_identifiers.hpp"
#include "lifecycle_helper/serve/server.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::Acknowledgement;
using lifecycle_protocol::Failure;
using lifecycle_protocol::MonotonicDeadline;
using lifecycle_protocol::Request;
using lifecycle_protocol::Result;

constexpr std::int64_t kNegativeAckMilliseconds = 100;

void forget(Server& server, const std::string& eventId) {
  const std::lock_guard guard(server.lock);
  server.pending.erase(eventId);
}

// Waits for the parent's answer until the connection deadline. The wait is measured on the monotonic
// clock: a step of the wall clock neither cuts it short nor keeps a connection slot past its deadline.
Result<Acknowledgement> awaitAnswer(Pending& pending, MonotonicDeadline deadline) {
  std::unique_lock guard(pending.mutex);
  while (!pending.answer) {
    const std::uint64_t now = lifecycle_protocol::monotonicNowNanoseconds();
    if (now >= deadline) return lifecycle_protocol::failed("timeoutOutcomeUnknown");
    pending.condition.wait_for(guard, std::chrono::nanoseconds(deadline - now));
  }
  return *pending.answer;
}

// Admits the event, relays it and returns the parent's answer; a failure is answered negatively.
Result<Acknowledgement> relay(Server& server, const Request& request, MonotonicDeadline deadline) {
  auto pending = std::make_shared<Pending>();
  {
    const std::lock_guard guard(server.lock);
    if (server.seen.size() >= kMaximumEvents || server.seen.contains(request.eventId)) {
      return lifecycle_protocol::failed("eventDuplicateOrLimit");
    }
    server.seen.insert(request.eventId);
    server.pending.emplace(request.eventId, pending);
  }
  const lifecycle_protocol::StopFrame stop{
      .generation = server.config.generation, .eventId = request.eventId, .event = request.event};
  if (auto written = writeToParent(server, toJSON(stop)); !written) {
    forget(server, request.eventId);
    return std::unexpected(written.error());
  }
  auto answer = awaitAnswer(*pending, deadline);
  if (!answer) forget(server, request.eventId);
  return answer;
}

void answerNegatively(const Server& server, int connection, const std::string& eventId, const Failure& failure) {
  const Acknowledgement negative{.generation = server.config.generation,
                                 .eventId = eventId,
                                 .ok = false,
                                 .error = lifecycle_protocol::ErrorBody{failure.code}};
  (void)lifecycle_protocol::writeLifecycleFrame(
      toJSON(negative), connection, lifecycle_protocol::deadlineAfterMilliseconds(kNegativeAckMilliseconds));
}

void serveRequest(Server& server, int connection) {
  const MonotonicDeadline deadline = lifecycle_protocol::deadlineAfterMilliseconds(server.config.timeout);
  if (!server.peers.validatePeer(connection, lifecycle_protocol::kLifecycleHelperIdentifier)) return;
  const auto bytes = lifecycle_protocol::readLifecycleFrame(connection, deadline, false);
  if (!bytes) return;
  const auto request = lifecycle_protocol::readRequest(*bytes, server.config.generation, server.config.nonce);
  if (!request) return;
  const auto answer = relay(server, *request, deadline);
  if (!answer) {
    answerNegatively(server, connection, request->eventId, answer.error());
    return;
  }
  const auto written = lifecycle_protocol::writeLifecycleFrame(toJSON(*answer), connection, deadline);
  forget(server, request->eventId);
  if (!written) answerNegatively(server, connection, request->eventId, written.error());
}

}  // namespace

void serveConnection(Server& server, foundation::UniqueDescriptor connection) {
  serveRequest(server, connection.get());
  connection.close();
  const std::lock_guard guard(server.lock);
  --server.connections;
}

}  // namespace lifecycle_helper
