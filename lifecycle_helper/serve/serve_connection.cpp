#include "lifecycle_helper/serve/serve_connection.hpp"

#include <chrono>
#include <optional>
#include <string>

#include "lifecycle_helper/modes/frame_members.hpp"
#include "lifecycle_helper/serve/server.hpp"

namespace wayfern::lifecycle {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::int64_t kNegativeAckMilliseconds = 100;

// The request's event id when it passes every check, else nothing: the connection then closes silently.
std::optional<std::string> admissibleEventId(const Server& server, const Json& request) {
  const JsonObject& object = *request.ifObject();
  if (!hasOnlyMembers(object, {"version", "generation", "nonce", "eventId", "event"})) return std::nullopt;
  const Json* event = request.find("event");
  if (event == nullptr || event->ifObject() == nullptr ||
      !hasExactlyMembers(*event->ifObject(), {"hook_event_name", "session_id", "turn_id"})) {
    return std::nullopt;
  }
  const auto version = integerMember(request, "version");
  const std::string* generation = request.findString("generation");
  const std::string* nonce = request.findString("nonce");
  const std::string* eventId = request.findString("eventId");
  const std::string* hookName = event->findString("hook_event_name");
  const std::string* sessionId = event->findString("session_id");
  const std::string* turnId = event->findString("turn_id");
  if (!version || !generation || !nonce || !eventId || !hookName || !sessionId || !turnId) return std::nullopt;
  if (*version != 1 || *generation != server.config.generation || *nonce != server.config.nonce ||
      !isCanonicalUUIDText(*eventId) || *hookName != "Stop" || !isReportableText(*sessionId) ||
      !isReportableText(*turnId)) {
    return std::nullopt;
  }
  return *eventId;
}

void forget(Server& server, const std::string& eventId) {
  const std::lock_guard guard(server.lock);
  server.pending.erase(eventId);
}

// Waits for the parent's answer until the connection deadline, on the monotonic clock.
Outcome<Json> awaitAnswer(Pending& pending, Deadline deadline) {
  std::unique_lock guard(pending.mutex);
  while (!pending.answer) {
    if (deadlinePassed(deadline)) return fail("timeoutOutcomeUnknown");
    const auto remaining = std::chrono::nanoseconds(deadline - deadlineAfterMilliseconds(0));
    pending.condition.wait_for(guard, remaining);
  }
  return *pending.answer;
}

// Admits the event, relays it and returns the parent's answer; a failure is answered negatively.
Outcome<Json> relay(Server& server, const Json& request, const std::string& eventId, Deadline deadline) {
  auto pending = std::make_shared<Pending>();
  {
    const std::lock_guard guard(server.lock);
    if (server.seen.size() >= kMaximumEvents || server.seen.contains(eventId)) return fail("eventDuplicateOrLimit");
    server.seen.insert(eventId);
    server.pending.emplace(eventId, pending);
  }
  const Json stop(JsonObject{{"kind", "stop"},
                             {"version", 1},
                             {"generation", server.config.generation},
                             {"eventId", eventId},
                             {"event", *request.find("event")}});
  if (auto written = writeToParent(server, stop); !written) {
    forget(server, eventId);
    return std::unexpected(written.error());
  }
  auto answer = awaitAnswer(*pending, deadline);
  if (!answer) forget(server, eventId);
  return answer;
}

void answerNegatively(const Server& server, int connection, const std::string& eventId, const Failure& failure) {
  const Json negative(JsonObject{{"kind", "ack"},
                                 {"version", 1},
                                 {"generation", server.config.generation},
                                 {"eventId", eventId},
                                 {"ok", false},
                                 {"error", JsonObject{{"code", failure.code}}}});
  (void)writeLifecycleFrame(negative, connection, deadlineAfterMilliseconds(kNegativeAckMilliseconds));
}

void serveRequest(Server& server, int connection) {
  const Deadline deadline = deadlineAfterMilliseconds(server.config.timeout);
  if (!validatePeer(connection, server.config.trust, kHelperIdentifier)) return;
  const auto bytes = readLifecycleFrame(connection, deadline, false);
  if (!bytes) return;
  const auto request = parseFrameObject(*bytes);
  if (!request) return;
  const auto eventId = admissibleEventId(server, *request);
  if (!eventId) return;
  const auto answer = relay(server, *request, *eventId, deadline);
  if (!answer) {
    answerNegatively(server, connection, *eventId, answer.error());
    return;
  }
  const auto written = writeLifecycleFrame(*answer, connection, deadline);
  forget(server, *eventId);
  if (!written) answerNegatively(server, connection, *eventId, written.error());
}

}  // namespace

void serveConnection(Server& server, foundation::UniqueDescriptor connection) {
  serveRequest(server, connection.get());
  connection.close();
  const std::lock_guard guard(server.lock);
  --server.connections;
}

}  // namespace wayfern::lifecycle
