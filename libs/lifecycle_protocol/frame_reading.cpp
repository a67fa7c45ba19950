#include "libs/lifecycle_protocol/frame_reading.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "foundation/json/json_text.hpp"
#include "libs/lifecycle_protocol/lifecycle_texts.hpp"

namespace lifecycle_protocol {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Names = std::span<const std::string_view>;

constexpr std::array<std::string_view, 4> kProcessFrameMembers = {"version", "kind", "generation", "registrationId"};
constexpr std::array<std::string_view, 7> kRejectionMembers = {"version", "kind",      "generation", "registrationId",
                                                               "code",    "operation", "errno"};
constexpr std::array<std::string_view, 5> kRequestMembers = {"version", "generation", "nonce", "eventId", "event"};
constexpr std::array<std::string_view, 3> kEventMembers = {"hook_event_name", "session_id", "turn_id"};
constexpr std::array<std::string_view, 6> kAcknowledgementMembers = {"kind",    "version", "generation",
                                                                     "eventId", "ok",      "error"};
constexpr std::array<std::string_view, 1> kErrorBodyMembers = {"code"};
constexpr std::array<std::string_view, 5> kRegistrationMembers = {"version", "kind", "generation", "nonce",
                                                                  "registrationId"};
constexpr std::array<std::string_view, 3> kRejectionOperations = {"kqueue", "closeOnExec", "registerProcessExit"};

std::unexpected<LifecycleError> refused(std::string_view code) {
  return std::unexpected(LifecycleError(Failure{std::string(code)}));
}

bool among(Names names, std::string_view name) { return std::ranges::find(names, name) != names.end(); }

bool namesAmong(const JsonObject& object, Names names) {
  return std::ranges::all_of(object, [&](const auto& member) { return among(names, member.first); });
}
bool namesAll(const JsonObject& object, Names names) {
  return std::ranges::all_of(names, [&](std::string_view name) { return object.contains(name); });
}
bool namesExactly(const JsonObject& object, Names names) {
  return object.size() == names.size() && namesAmong(object, names);
}

template <class T>
Decoded<T> decodeTyped(const Json& json) {
  auto decoded = foundation::decodeJSON<T>(json);
  if (!decoded) return std::unexpected(LifecycleError(std::move(decoded).error()));
  return std::move(*decoded);
}

// A present, non-null `error` that is an object with exactly the member `code`.
bool errorBodyWellFormed(const JsonObject& frame) {
  const Json* error = foundation::findMember(frame, "error");
  if (!error || error->isNull()) return true;
  const JsonObject* body = error->ifObject();
  return body && namesExactly(*body, kErrorBodyMembers);
}

// The application's protocol version: any JSON number equal to 1, not a boolean.
bool isProtocolVersionOne(const Json* version) {
  if (!version) return false;
  if (const auto* integer = version->ifInteger()) return *integer == 1;
  if (const auto* number = version->ifNumber()) return *number == 1.0;
  return false;
}

}  // namespace

Decoded<Json> parseLifecycleFrame(std::string_view bytes) {
  foundation::JsonReadOptions options;
  options.allowScalarTopLevel = false;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::reject;
  auto parsed = foundation::readJson(bytes, options);
  if (!parsed) return std::unexpected(LifecycleError(parsed.error()));
  return std::move(*parsed);
}

Decoded<ProcessFrame> readProcessFrame(std::string_view bytes, const ProcessFrameExpectation& expected) {
  auto json = parseLifecycleFrame(bytes);
  if (!json) return std::unexpected(std::move(json).error());
  const JsonObject* object = json->ifObject();
  if (!object || !namesAmong(*object, kProcessFrameMembers)) return refused("schemaInvalid");
  if (!namesAll(*object, kProcessFrameMembers)) return refused("processFrameInvalid");
  auto frame = decodeTyped<ProcessFrame>(*json);
  if (!frame) return frame;
  if (frame->version != kProtocolVersion || frame->generation != expected.generation ||
      frame->registrationId != expected.registrationId || (expected.kind && frame->kind != *expected.kind)) {
    return refused("processFrameInvalid");
  }
  return frame;
}

Decoded<RegistrationReply> readRegistrationReply(std::string_view bytes, std::string_view generation,
                                                 std::string_view registrationId) {
  auto json = parseLifecycleFrame(bytes);
  if (!json) return std::unexpected(std::move(json).error());
  const std::string* kind = json->findString("kind");
  if (!kind || *kind != "rejected") {
    auto registered = readProcessFrame(bytes, {generation, registrationId, "registered"});
    if (!registered) return std::unexpected(std::move(registered).error());
    return RegistrationReply(std::move(*registered));
  }
  if (!namesAmong(*json->ifObject(), kRejectionMembers)) return refused("schemaInvalid");
  auto rejection = decodeTyped<ProcessRegistrationRejection>(*json);
  if (!rejection) return std::unexpected(std::move(rejection).error());
  if (json->ifObject()->size() != kRejectionMembers.size() || rejection->version != kProtocolVersion ||
      rejection->generation != generation || rejection->registrationId != registrationId ||
      rejection->code != "registrationResourceUnavailable" || !among(kRejectionOperations, rejection->operation) ||
      rejection->errorNumber <= 0) {
    return refused("processFrameInvalid");
  }
  return RegistrationReply(std::move(*rejection));
}

Decoded<Request> readRequest(std::string_view bytes, std::string_view generation, std::string_view nonce) {
  auto json = parseLifecycleFrame(bytes);
  if (!json) return std::unexpected(std::move(json).error());
  const JsonObject* object = json->ifObject();
  if (!object || !namesAmong(*object, kRequestMembers)) return refused("schemaInvalid");
  const Json* event = foundation::findMember(*object, "event");
  if (!event || !event->ifObject() || !namesExactly(*event->ifObject(), kEventMembers)) {
    return refused("schemaInvalid");
  }
  auto request = decodeTyped<Request>(*json);
  if (!request) return request;
  if (request->version != kProtocolVersion || request->generation != generation || request->nonce != nonce ||
      !isCanonicalUUIDText(request->eventId) || request->event.hookEventName != "Stop" ||
      !isReportableText(request->event.sessionId) || !isReportableText(request->event.turnId)) {
    return refused("schemaInvalid");
  }
  return request;
}

Decoded<Acknowledgement> readParentAcknowledgement(std::string_view bytes, std::string_view generation) {
  auto json = parseLifecycleFrame(bytes);
  if (!json) return std::unexpected(std::move(json).error());
  const JsonObject* object = json->ifObject();
  if (!object || !namesAmong(*object, kAcknowledgementMembers)) return refused("schemaInvalid");
  if (!errorBodyWellFormed(*object)) return refused("parentAckInvalid");
  auto answer = decodeTyped<Acknowledgement>(*json);
  if (!answer) return answer;
  const bool outcomeConsistent =
      answer->ok ? !answer->error.has_value() : (answer->error && isReportableText(answer->error->code));
  if (answer->kind != "ack" || answer->version != kProtocolVersion || answer->generation != generation ||
      !isCanonicalUUIDText(answer->eventId) || !outcomeConsistent) {
    return refused("parentAckInvalid");
  }
  return answer;
}

Decoded<void> readDeliveryAcknowledgement(std::string_view bytes, std::string_view generation,
                                          std::string_view eventId) {
  auto json = parseLifecycleFrame(bytes);
  if (!json) return std::unexpected(std::move(json).error());
  const JsonObject* object = json->ifObject();
  if (!object || !namesAmong(*object, kAcknowledgementMembers)) return refused("schemaInvalid");
  if (!errorBodyWellFormed(*object)) return refused("ackSchemaInvalid");
  if (const Json* error = foundation::findMember(*object, "error"); error && !error->isNull()) {
    const std::string* code = error->findString("code");
    if (!code || !isReportableText(*code)) return refused("ackSchemaInvalid");
  }
  auto answer = decodeTyped<Acknowledgement>(*json);
  if (!answer) return std::unexpected(std::move(answer).error());
  if (answer->kind != "ack" || answer->version != kProtocolVersion || answer->generation != generation ||
      answer->eventId != eventId) {
    return refused("ackCorrelationInvalid");
  }
  if (answer->error) return refused(answer->error->code);
  if (!answer->ok) return refused("deliveryFailed");
  return {};
}

Decoded<ProcessRegistration> readProcessRegistration(std::string_view bytes, std::string_view generation,
                                                     std::string_view nonce) {
  auto json = parseLifecycleFrame(bytes);
  if (!json) return std::unexpected(std::move(json).error());
  const JsonObject* object = json->ifObject();
  if (!object || !namesExactly(*object, kRegistrationMembers) || !isProtocolVersionOne(json->find("version"))) {
    return refused("processFrameInvalid");
  }
  const std::string* kind = json->findString("kind");
  const std::string* frameGeneration = json->findString("generation");
  const std::string* frameNonce = json->findString("nonce");
  const std::string* registrationId = json->findString("registrationId");
  if (!kind || *kind != "register" || !frameGeneration || *frameGeneration != generation || !frameNonce ||
      *frameNonce != nonce || !registrationId || !isCanonicalUUIDText(*registrationId)) {
    return refused("processFrameInvalid");
  }
  return ProcessRegistration{kProtocolVersion, *kind, *frameGeneration, *frameNonce, *registrationId};
}

Decoded<ProcessFrame> readClosedFrame(std::string_view bytes, std::string_view generation,
                                      std::string_view registrationId) {
  auto json = parseLifecycleFrame(bytes);
  if (!json) return std::unexpected(std::move(json).error());
  const JsonObject* object = json->ifObject();
  if (!object || !namesExactly(*object, kProcessFrameMembers) || !isProtocolVersionOne(json->find("version"))) {
    return refused("processFrameInvalid");
  }
  const std::string* kind = json->findString("kind");
  const std::string* frameGeneration = json->findString("generation");
  const std::string* frameId = json->findString("registrationId");
  if (!kind || *kind != "closed" || !frameGeneration || *frameGeneration != generation || !frameId ||
      *frameId != registrationId) {
    return refused("processFrameInvalid");
  }
  return ProcessFrame{kProtocolVersion, *kind, *frameGeneration, *frameId};
}

}  // namespace lifecycle_protocol
