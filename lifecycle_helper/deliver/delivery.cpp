#include "lifecycle_helper/deliver/delivery.hpp"

#include <unistd.h>

#include "foundation/text/uuid.hpp"
#include "lifecycle_helper/deliver/hook_input.hpp"
#include "lifecycle_helper/modes/frame_members.hpp"
#include "lifecycle_helper/registry/session_registry.hpp"

namespace wayfern::lifecycle {
namespace {

using foundation::Json;
using foundation::JsonObject;

// The serving helper's socket: --socket, or the registry's for the session; nothing when it has none.
Outcome<std::optional<std::string>> endpointOf(const Configuration& configuration, const HookEvent& event) {
  if (configuration.mode != "deliver-session") return configuration.socket;
  auto found = findSessionEndpoint(configuration.socket, configuration.generation, event.sessionId);
  if (!found) return fail(found.error().code);
  return *found;
}

Outcome<foundation::UniqueDescriptor> connect(const Configuration& configuration, std::string socketPath) {
  Configuration endpoint = configuration;
  endpoint.mode = "deliver";
  endpoint.socket = std::move(socketPath);
  auto socket = openLifecycleSocket(endpoint, false);
  if (!socket && configuration.mode == "deliver-session") return fail("registeredEndpointUnavailableOutcomeUnknown");
  return socket;
}

// Accepts only the acknowledgement of this very request with ok true and no error.
Outcome<void> checkAcknowledgement(const Configuration& configuration, std::string_view bytes,
                                   std::string_view eventId) {
  const auto answer = parseFrameObject(bytes);
  if (!answer) return std::unexpected(answer.error());
  if (!hasOnlyMembers(*answer->ifObject(), {"kind", "version", "generation", "eventId", "ok", "error"})) {
    return fail("schemaInvalid");
  }
  const Json* error = answer->find("error");
  const bool hasError = error != nullptr && !error->isNull();
  const std::string* code = hasError ? error->findString("code") : nullptr;
  if (hasError && (error->ifObject() == nullptr || !hasExactlyMembers(*error->ifObject(), {"code"}) ||
                   code == nullptr || !isReportableText(*code))) {
    return fail("ackSchemaInvalid");
  }
  const std::string* kind = answer->findString("kind");
  const auto version = integerMember(*answer, "version");
  const std::string* generation = answer->findString("generation");
  const std::string* answeredId = answer->findString("eventId");
  const Json* ok = answer->find("ok");
  if (!kind || !version || !generation || !answeredId || ok == nullptr || ok->ifBool() == nullptr) {
    return fail("invalidOrFailed");
  }
  if (*kind != "ack" || *version != 1 || *generation != configuration.generation || *answeredId != eventId) {
    return fail("ackCorrelationInvalid");
  }
  if (*ok->ifBool() && !hasError) return {};
  return fail(hasError ? *code : "deliveryFailed");
}

}  // namespace

Outcome<void> runDelivery(const Configuration& configuration) {
  const Deadline deadline = deadlineAfterMilliseconds(configuration.timeout);
  const auto input = readHookInput(STDIN_FILENO, deadline);
  if (!input) return std::unexpected(input.error());
  const auto event = decodeHookInput(*input);
  if (!event) return std::unexpected(event.error());
  auto endpoint = endpointOf(configuration, *event);
  if (!endpoint) return std::unexpected(endpoint.error());
  if (!*endpoint) return {};
  const auto socket = connect(configuration, std::move(**endpoint));
  if (!socket) return std::unexpected(socket.error());
  if (auto admitted = validatePeer(socket->get(), configuration.trust, kHelperIdentifier); !admitted) return admitted;
  const std::string eventId = foundation::Uuid::random().lowercaseText();
  const Json request(JsonObject{
      {"version", 1},
      {"generation", configuration.generation},
      {"nonce", configuration.nonce},
      {"eventId", eventId},
      {"event",
       JsonObject{{"hook_event_name", "Stop"}, {"session_id", event->sessionId}, {"turn_id", event->turnId}}}});
  if (auto written = writeLifecycleFrame(request, socket->get(), deadline); !written) return written;
  const auto answer = readLifecycleFrame(socket->get(), deadline, false);
  if (!answer) return std::unexpected(answer.error());
  return checkAcknowledgement(configuration, *answer, eventId);
}

}  // namespace wayfern::lifecycle
