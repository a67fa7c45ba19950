#include "lifecycle_helper/serve/parent_acknowledgements.hpp"

#include <unistd.h>

#include "lifecycle_helper/modes/frame_members.hpp"
#include "lifecycle_helper/serve/server.hpp"

namespace wayfern::lifecycle {
namespace {

using foundation::Json;


// The acknowledgement's event id once the frame passes every check.
Outcome<std::string> checkedAcknowledgement(const Server& server, const Json& frame) {
  if (!hasOnlyMembers(*frame.ifObject(), {"kind", "version", "generation", "eventId", "ok", "error"})) {
    return fail("schemaInvalid");
  }
  const Json* error = frame.find("error");
  const bool hasError = error != nullptr && !error->isNull();
  if (hasError && (error->ifObject() == nullptr || !hasExactlyMembers(*error->ifObject(), {"code"}))) {
    return fail("parentAckInvalid");
  }
  const std::string* kind = frame.findString("kind");
  const auto version = integerMember(frame, "version");
  const std::string* generation = frame.findString("generation");
  const std::string* eventId = frame.findString("eventId");
  const Json* ok = frame.find("ok");
  const std::string* code = hasError ? error->findString("code") : nullptr;
  if (!kind || !version || !generation || !eventId || ok == nullptr || ok->ifBool() == nullptr ||
      (hasError && code == nullptr)) {
    return fail("invalidOrFailed");
  }
  if (*kind != "ack" || *version != 1 || *generation != server.config.generation || !isCanonicalUUIDText(*eventId) ||
      (*ok->ifBool() && hasError) || (!*ok->ifBool() && (!hasError || !isReportableText(*code)))) {
    return fail("parentAckInvalid");
  }
  return *eventId;
}

Outcome<void> relayOne(Server& server) {
  const auto bytes = readLifecycleFrame(STDIN_FILENO, kNoDeadline, true);
  if (!bytes) return std::unexpected(bytes.error());
  auto frame = parseFrameObject(*bytes);
  if (!frame) return std::unexpected(frame.error());
  const auto eventId = checkedAcknowledgement(server, *frame);
  if (!eventId) return std::unexpected(eventId.error());
  std::shared_ptr<Pending> pending;
  {
    const std::lock_guard guard(server.lock);
    const auto found = server.pending.find(*eventId);
    if (found != server.pending.end()) pending = found->second;
  }
  if (!pending) return fail("parentAckCorrelationInvalid");
  return resolve(*pending, std::move(*frame));
}

}  // namespace

void relayParentAcknowledgements(Server& server) {
  while (true) {
    const auto relayed = relayOne(server);
    if (relayed) continue;
    if (relayed.error().code != "cleanEOF") endServeProcess(server, kFailureStatus, "parentDisconnectedOrInvalid");
    bool outstanding = false;
    {
      const std::lock_guard guard(server.lock);
      outstanding = !server.pending.empty() || server.connections != 0;
    }
    if (outstanding) endServeProcess(server, kFailureStatus, "parentDisconnectedOutcomeUnknown");
    endServeProcess(server, 0);
  }
}

}  // namespace wayfern::lifecycle
