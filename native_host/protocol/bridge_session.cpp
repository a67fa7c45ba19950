#include "native_host/protocol/bridge_session.hpp"

#include <algorithm>
#include <array>

#include "foundation/text/uuid.hpp"
#include "native_host/protocol/semantic_version.hpp"

namespace native_host {
namespace {

using BridgeFailure = CorvaneZurireviNativeHostBridgeFailure;
using BridgeViolation = CorvaneZurireviNativeHostBridgeViolation;

constexpr std::int64_t kBridgeMajor = 2;
constexpr std::array kRequestMessageKinds{std::string_view("api:call"), std::string_view("api:ping"),
                                          std::string_view("api:subscribe"), std::string_view("api:unsubscribe")};
constexpr std::array kAnswerKinds{std::string_view("api:result"), std::string_view("api:pong"),
                                  std::string_view("api:subscribed"), std::string_view("api:unsubscribed")};

std::string lowercase(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lowered;
}

bool isDecimalWithoutLeadingZero(std::string_view text) {
  return !text.empty() && text[0] != '0' &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal texts without leading zeros: the longer is the greater, else the first differing digit decides.
bool isGreaterDecimal(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return left.size() > right.size();
  return left > right;
}

bool contains(const auto& kinds, std::string_view kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// One action, moved in: a braced list would copy it, message and all.
CorvaneZurireviNativeHostBridgeSession::Actions only(CorvaneZurireviNativeHostBridgeAction action) {
  CorvaneZurireviNativeHostBridgeSession::Actions actions;
  actions.push_back(std::move(action));
  return actions;
}

std::unexpected<BridgeFailure> envelopeRefused(BridgeViolation violation) {
  return std::unexpected(BridgeFailure::invalidEnvelope(violation));
}

}  // namespace

bool isCanonicalUUIDString(std::string_view text) {
  if (text.size() != 36) return false;
  const auto uuid = foundation::Uuid::parse(text);
  return uuid && uuid->lowercaseText() == lowercase(text);
}

CorvaneZurireviNativeHostBridgeSession::CorvaneZurireviNativeHostBridgeSession(
    CorvaneZurireviNativeHostBridgeIdentity identity, std::function<std::string()> makeBridgeSessionID)
    : identity_(std::move(identity)), makeBridgeSessionID_(std::move(makeBridgeSessionID)) {}

void CorvaneZurireviNativeHostBridgeSession::close() {
  state_ = Closed{};
  requests_.clear();
  lastAcceptedRequestID_ = "0";
}

std::unexpected<BridgeFailure> CorvaneZurireviNativeHostBridgeSession::closing(BridgeFailure failure) {
  close();
  return std::unexpected(std::move(failure));
}

CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::receiveFromClient(
    std::string payload) {
  if (std::holds_alternative<Closed>(state_)) return std::unexpected(BridgeFailure::sessionClosed());
  const auto outline = outlineJSONText(payload, "message");
  Outcome outcome = envelopeRefused(BridgeViolation::invalidJSON);
  if (outline && !outline->isObject) outcome = envelopeRefused(BridgeViolation::envelopeMustBeObject);
  if (outline && outline->isObject) {
    ClientFrame frame{foundation::JsonObject{}, outline->find("message"), outline->inner.get(), &payload};
    auto& members = *frame.envelope.ifObject();
    for (const auto& member : outline->members) {
      if (&member != frame.message) members.emplace(member.name, *parseJSONValue(member.text));
    }
    outcome = handleEnvelope(frame);
  }
  // A second cancel of an abandoned request is reported but changes nothing.
  if (!outcome && outcome.error().kind() != BridgeFailure::Case::outcomeUnknownAfterDispatch) close();
  return outcome;
}

CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::handleEnvelope(
    const ClientFrame& frame) {
  const auto& envelope = frame.envelope;
  const auto* kind = envelope.findString("kind");
  if (kind == nullptr || kind->empty()) return envelopeRefused(BridgeViolation::missingOrInvalidKind);
  if (std::holds_alternative<AwaitingHello>(state_)) {
    if (*kind == "bridge:hello") return hello(envelope);
    return std::unexpected(BridgeFailure::handshakeRequired());
  }
  if (auto members = checkSessionMembers(envelope, std::get<Ready>(state_)); !members) {
    return std::unexpected(members.error());
  }
  if (*kind == "bridge:request") return request(frame);
  if (*kind == "bridge:cancel") return cancellation(envelope);
  if (*kind == "bridge:hello" || *kind == "bridge:ready") return envelopeRefused(BridgeViolation::unexpectedEnvelope);
  return envelopeRefused(BridgeViolation::missingOrInvalidKind);
}

CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::hello(
    const CorvaneZurireviJSONValue& envelope) {
  const auto* protocolVersion = envelope.findString("protocolVersion");
  const auto version = protocolVersion ? parseSemanticVersion(*protocolVersion) : std::nullopt;
  const auto* browserInstanceID = envelope.findString("browserInstanceId");
  const auto* connectionID = envelope.findString("connectionId");
  const auto* hostNonce = envelope.findString("hostNonce");
  const auto* runtimeGeneration = envelope.findString("runtimeGeneration");
  const auto* clientInstanceID = envelope.findString("clientInstanceId");
  const auto* clientNonce = envelope.findString("clientNonce");
  const auto isUUID = [](const std::string* text) { return text != nullptr && isCanonicalUUIDString(*text); };
  if (!version || browserInstanceID == nullptr || connectionID == nullptr || hostNonce == nullptr ||
      !isUUID(runtimeGeneration) || !isUUID(clientInstanceID) || !isUUID(clientNonce)) {
    return envelopeRefused(BridgeViolation::invalidHello);
  }
  if (version->major != kBridgeMajor) return std::unexpected(BridgeFailure::versionMismatch({kBridgeMajor, version->major}));
  if (*browserInstanceID != identity_.browserInstanceID || *connectionID != identity_.connectionID ||
      *hostNonce != identity_.hostNonce) {
    return std::unexpected(BridgeFailure::connectionIdentityMismatch());
  }
  std::string bridgeSessionID = makeBridgeSessionID_();
  if (!isCanonicalUUIDString(bridgeSessionID)) return envelopeRefused(BridgeViolation::invalidHello);
  state_ = Ready{*runtimeGeneration, *clientInstanceID, *clientNonce, bridgeSessionID};
  foundation::JsonObject ready{{"kind", "bridge:ready"},
                               {"protocolVersion", kBridgeProtocolVersion},
                               {"browserInstanceId", *browserInstanceID},
                               {"connectionId", *connectionID},
                               {"hostNonce", *hostNonce},
                               {"runtimeGeneration", *runtimeGeneration},
                               {"clientInstanceId", *clientInstanceID},
                               {"clientNonce", *clientNonce},
                               {"bridgeSessionId", std::move(bridgeSessionID)}};
  return only(SendToClient{std::move(ready)});
}

std::expected<void, BridgeFailure> CorvaneZurireviNativeHostBridgeSession::checkSessionMembers(
    const CorvaneZurireviJSONValue& envelope, const Ready& ready) const {
  const auto* protocolVersion = envelope.findString("protocolVersion");
  const auto version = protocolVersion ? parseSemanticVersion(*protocolVersion) : std::nullopt;
  if (!version) return envelopeRefused(BridgeViolation::invalidSessionIdentity);
  if (version->major != kBridgeMajor) return std::unexpected(BridgeFailure::versionMismatch({kBridgeMajor, version->major}));
  const auto equals = [&](std::string_view name, const std::string& expected) {
    const auto* value = envelope.findString(name);
    return value != nullptr && *value == expected;
  };
  if (!equals("browserInstanceId", identity_.browserInstanceID) || !equals("connectionId", identity_.connectionID)) {
    return std::unexpected(BridgeFailure::connectionIdentityMismatch());
  }
  if (!equals("runtimeGeneration", ready.runtimeGeneration)) {
    return std::unexpected(BridgeFailure::runtimeGenerationMismatch());
  }
  if (!equals("bridgeSessionId", ready.bridgeSessionID)) return std::unexpected(BridgeFailure::bridgeSessionMismatch());
  return {};
}

CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::request(
    const ClientFrame& frame) {
  const auto* requestID = boundedStringMember(frame.envelope, "requestId", kMaximumRequestIDCharacters);
  const auto* outline = frame.messageOutline;
  const auto messageMember = [&](std::string_view name) -> std::optional<CorvaneZurireviJSONValue> {
    const auto* member = outline->find(name);
    if (member == nullptr) return std::nullopt;
    return parseJSONValue(member->text);
  };
  const bool isObject = frame.message != nullptr && outline != nullptr && outline->isObject;
  const auto messageKind = isObject ? messageMember("kind") : std::nullopt;
  const auto messageRequestID = isObject ? messageMember("requestId") : std::nullopt;
  const auto* kind = messageKind ? messageKind->ifString() : nullptr;
  const auto* id = messageRequestID ? messageRequestID->ifString() : nullptr;
  if (requestID == nullptr || !isObject || kind == nullptr || !contains(kRequestMessageKinds, *kind) || id == nullptr ||
      *id != *requestID || !isDecimalWithoutLeadingZero(*requestID)) {
    return envelopeRefused(BridgeViolation::invalidRequest);
  }
  if (!isGreaterDecimal(*requestID, lastAcceptedRequestID_)) {
    return envelopeRefused(BridgeViolation::duplicateRequestIdentifier);
  }
  // A text written other than as the host writes it is written again, so the extension always gets one form.
  std::optional<std::string> written;
  if (!outline->canonical) {
    written = encodedData(*parseJSONValue(frame.message->text));
    if (!written) return envelopeRefused(BridgeViolation::invalidRequest);
  }
  const std::string accepted = *requestID;
  lastAcceptedRequestID_ = accepted;
  requests_[accepted] = RequestState::queued;
  if (written) return only(DispatchToExtension{accepted, std::move(*written)});
  const auto start = static_cast<std::size_t>(frame.message->text.data() - frame.payload->data());
  const auto length = frame.message->text.size();
  // The frame's views end here: the text they point into moves on.
  return only(DispatchToExtension{accepted, std::move(*frame.payload), start, length});
}

CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::cancellation(
    const CorvaneZurireviJSONValue& envelope) {
  const auto* requestID = boundedStringMember(envelope, "requestId", kMaximumRequestIDCharacters);
  const auto entry = requestID ? requests_.find(*requestID) : requests_.end();
  if (entry == requests_.end()) return envelopeRefused(BridgeViolation::invalidCancellation);
  const auto cancelled = [&](std::string_view certainty) {
    auto answer = hostEnvelope("bridge:cancelled");
    answer["requestId"] = *requestID;
    answer["certainty"] = certainty;
    return SendToClient{std::move(answer)};
  };
  switch (entry->second) {
    case RequestState::queued: {
      const std::string id = entry->first;
      requests_.erase(entry);
      return Actions{CancelQueuedExtensionFrames{id}, cancelled("cancelledBeforeDispatch")};
    }
    case RequestState::dispatched:
      entry->second = RequestState::abandonedAfterDispatch;
      return only(cancelled("outcomeUnknownAfterDispatch"));
    case RequestState::abandonedAfterDispatch:
      break;
  }
  return std::unexpected(BridgeFailure::outcomeUnknownAfterDispatch({*requestID}));
}

CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::receiveFromExtension(
    const CorvaneZurireviJSONValue& message) {
  auto text = encodedData(message);
  if (!text) return closing(BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse));
  return receiveFromExtension(std::move(*text));
}

CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::receiveFromExtension(
    std::string messageText) {
  if (!std::holds_alternative<Ready>(state_)) return std::unexpected(BridgeFailure::clientUnavailable());
  const auto outline = outlineJSONText(messageText);
  if (!outline || !outline->isObject || outline->members.empty()) {
    return closing(BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse));
  }
  // Only the members that route the message are read.
  CorvaneZurireviJSONValue members = foundation::JsonObject{};
  for (const auto& member : outline->members) {
    if (member.name == "kind" || member.name == "requestId" || member.name == "subscriptionId") {
      members.ifObject()->emplace(member.name, *parseJSONValue(member.text));
    }
  }
  const auto* kind = members.findString("kind");
  if (kind == nullptr) return closing(BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse));
  if (contains(kAnswerKinds, *kind)) return routeAnswer(members, std::move(messageText));
  if (*kind == "api:error") {
    if (members.findString("requestId") != nullptr) return routeAnswer(members, std::move(messageText));
    return forward(messageText);
  }
  if (*kind == "api:event") {
    if (boundedStringMember(members, "subscriptionId", kMaximumSubscriptionIDCharacters) != nullptr) {
      return forward(messageText);
    }
    return closing(BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse));
  }
  return closing(BridgeFailure::invalidEnvelope(BridgeViolation::unexpectedZurireviMessage));
}

CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::routeAnswer(
    const CorvaneZurireviJSONValue& members, std::string messageText) {
  const std::string* requestID = members.findString("requestId");
  if (requestID == nullptr || requestID->empty() || !hasAtMostCharacters(*requestID, kMaximumRequestIDCharacters)) {
    return closing(BridgeFailure::invalidEnvelope(BridgeViolation::unknownRequestIdentifier));
  }
  const auto entry = requests_.find(*requestID);
  if (entry == requests_.end()) return closing(BridgeFailure::invalidEnvelope(BridgeViolation::unknownRequestIdentifier));
  const auto former = entry->second;
  requests_.erase(entry);
  switch (former) {
    case RequestState::queued:
      return closing(BridgeFailure::invalidEnvelope(BridgeViolation::unexpectedZurireviMessage));
    case RequestState::dispatched:
      return forward(messageText);
    case RequestState::abandonedAfterDispatch:
      break;
  }
  return Actions{};
}

// The host envelope's text with the message's own bytes in its place among the members, which the
// writer's order puts between "kind" and "protocolVersion".
CorvaneZurireviNativeHostBridgeSession::Outcome CorvaneZurireviNativeHostBridgeSession::forward(
    std::string_view messageText) const {
  const std::string envelope = *encodedData(hostEnvelope("bridge:operator"));
  constexpr std::string_view after = ",\"protocolVersion\":";
  const auto at = envelope.find(after);
  std::string text;
  text.reserve(envelope.size() + messageText.size() + 12);
  text.append(envelope, 0, at);
  text.append(",\"message\":");
  text.append(messageText);
  text.append(envelope, at);
  return only(SendToClient{std::move(text)});
}

foundation::JsonObject CorvaneZurireviNativeHostBridgeSession::hostEnvelope(std::string_view kind) const {
  const auto& ready = std::get<Ready>(state_);
  return {{"kind", kind},
          {"protocolVersion", kBridgeProtocolVersion},
          {"browserInstanceId", identity_.browserInstanceID},
          {"connectionId", identity_.connectionID},
          {"runtimeGeneration", ready.runtimeGeneration},
          {"bridgeSessionId", ready.bridgeSessionID}};
}

std::expected<void, BridgeFailure> CorvaneZurireviNativeHostBridgeSession::markDispatched(std::string_view requestID) {
  if (!std::holds_alternative<Ready>(state_)) return std::unexpected(BridgeFailure::handshakeRequired());
  const auto entry = requests_.find(requestID);
  if (entry == requests_.end()) return envelopeRefused(BridgeViolation::unknownRequestIdentifier);
  if (entry->second == RequestState::queued) entry->second = RequestState::dispatched;
  return {};
}

}  // namespace native_host
